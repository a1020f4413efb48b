// The real backend: FTDI adapters through libftdi1 (and libusb under it).
#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/ftdi/Ftdi.h"

namespace plat {

namespace {

// Received bytes kept between a queue-length question and the read that follows; bit-bang
// adapters echo pin levels all the time, so an unread queue must not grow without end.
constexpr size_t ReceiveKeepLimit = 65536;

// Maps the handles given out to libftdi contexts. Both ways of opening go through OpenFirst, which
// creates a context, and once the open succeeds the Devices entry owns it until Close or the
// destructor. The other calls look the handle up first and answer FT_INVALID_HANDLE before
// touching USB. Read and GetQueueStatus share the entry's Received bytes, so whatever a length
// question fetched is delivered before anything newer.
class LibFtdiDriver final : public FtdiDriver {
public:
    ~LibFtdiDriver() override {
        for (auto& [Handle, D] : Devices) Release(D.Context);
    }

    FT_STATUS OpenEx(std::string_view Description, uint32_t Flags, FT_HANDLE& Handle) override {
        Handle = 0;
        if (Flags != FT_OPEN_BY_DESCRIPTION) return FT_NOT_SUPPORTED;
        const std::string Wanted(Description);
        return OpenFirst([&](ftdi_context* Ctx, libusb_device* Dev) {
            std::array<char, 128> Text{};
            // Only the product description is asked for; the null pointers skip the manufacturer
            // and the serial number. The comparison below is exact, letter case included.
            if (ftdi_usb_get_strings(Ctx, Dev, nullptr, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0) < 0)
                return false;  // not readable (no permission): cannot be the one asked for
            return Wanted == Text.data();
        }, Handle);
    }

    FT_STATUS ListDevices(uint32_t& NumDevices) override {
        NumDevices = 0;
        ftdi_context* Ctx = ftdi_new();
        if (Ctx == nullptr) return FT_OK;  // no USB subsystem: nothing attached
        ftdi_device_list* List = nullptr;
        const int Found = ftdi_usb_find_all(Ctx, &List, 0, 0);
        // Freed before Found is judged, so that the failure path releases the list and the context
        // as well.
        ftdi_list_free(&List);
        ftdi_free(Ctx);
        if (Found < 0) return FT_IO_ERROR;
        NumDevices = static_cast<uint32_t>(Found);
        return FT_OK;
    }

    FT_STATUS Open(int32_t Index, FT_HANDLE& Handle) override {
        Handle = 0;
        if (Index < 0) return FT_DEVICE_NOT_FOUND;
        int32_t Position = 0;
        // OpenFirst asks once per adapter in list order, so Position counts them: for Index 1 the
        // first call compares 0 and refuses, the second compares 1 and accepts.
        return OpenFirst([&](ftdi_context*, libusb_device*) { return Position++ == Index; }, Handle);
    }

    FT_STATUS Close(FT_HANDLE Handle) override {
        auto It = Devices.find(Handle);
        if (It == Devices.end()) return FT_INVALID_HANDLE;
        // The result is kept but does not stop the clean-up: the context is freed and the handle
        // becomes invalid even when closing reports an error. Unread received bytes are dropped
        // with the entry.
        const int Result = ftdi_usb_close(It->second.Context);
        ftdi_free(It->second.Context);
        Devices.erase(It);
        return Result < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS SetBitMode(FT_HANDLE Handle, uint8_t Mask, uint8_t Mode) override {
        ftdi_context* Ctx = ContextOf(Handle);
        if (Ctx == nullptr) return FT_INVALID_HANDLE;
        return ftdi_set_bitmode(Ctx, Mask, Mode) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS GetBitMode(FT_HANDLE Handle, uint8_t& Pins) override {
        Pins = 0;
        ftdi_context* Ctx = ContextOf(Handle);
        if (Ctx == nullptr) return FT_INVALID_HANDLE;
        unsigned char Levels = 0;
        if (ftdi_read_pins(Ctx, &Levels) < 0) return FT_IO_ERROR;
        Pins = Levels;
        return FT_OK;
    }

    FT_STATUS SetBaudRate(FT_HANDLE Handle, int32_t Baud) override {
        ftdi_context* Ctx = ContextOf(Handle);
        if (Ctx == nullptr) return FT_INVALID_HANDLE;
        if (Baud <= 0) return FT_INVALID_BAUD_RATE;
        const int Result = ftdi_set_baudrate(Ctx, Baud);
        // libftdi answers -1 for a rate it cannot produce, and other negative values when the
        // request to the adapter fails.
        if (Result == -1) return FT_INVALID_BAUD_RATE;
        return Result < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS Write(FT_HANDLE Handle, std::span<const uint8_t> Bytes, uint32_t& Written) override {
        Written = 0;
        ftdi_context* Ctx = ContextOf(Handle);
        if (Ctx == nullptr) return FT_INVALID_HANDLE;
        if (Bytes.empty()) return FT_OK;
        // libftdi takes the length as an int, so a larger span is refused rather than cut by the
        // cast.
        if (Bytes.size() > static_cast<size_t>(INT32_MAX)) return FT_INVALID_PARAMETER;
        const int Result = ftdi_write_data(Ctx, Bytes.data(), static_cast<int>(Bytes.size()));
        if (Result < 0) return FT_IO_ERROR;
        // May be less than the size asked for, so callers have to compare Written with what they
        // sent.
        Written = static_cast<uint32_t>(Result);
        return FT_OK;
    }

    FT_STATUS Read(FT_HANDLE Handle, std::span<uint8_t> Buffer, uint32_t& Read) override {
        Read = 0;
        auto It = Devices.find(Handle);
        if (It == Devices.end()) return FT_INVALID_HANDLE;
        auto& Kept = It->second.Received;
        // Kept bytes are older than anything still in the adapter and must go out first. With 3
        // kept and a buffer of 10, those 3 are copied and up to 7 more are asked from the adapter.
        const size_t FromKept = std::min(Kept.size(), Buffer.size());
        std::copy_n(Kept.begin(), FromKept, Buffer.begin());
        Kept.erase(Kept.begin(), Kept.begin() + static_cast<std::ptrdiff_t>(FromKept));
        Read = static_cast<uint32_t>(FromKept);
        if (FromKept == Buffer.size()) return FT_OK;
        const size_t Rest = std::min(Buffer.size() - FromKept, static_cast<size_t>(INT32_MAX));
        const int Result = ftdi_read_data(It->second.Context, Buffer.data() + FromKept, static_cast<int>(Rest));
        // Read already counts the kept bytes here, and they have left the queue, so after an error
        // the first Read bytes of Buffer are still valid data.
        if (Result < 0) return FT_IO_ERROR;
        Read += static_cast<uint32_t>(Result);
        return FT_OK;
    }

    // libftdi has no queue length of its own: what has arrived is fetched now and kept for
    // the next read.
    FT_STATUS GetQueueStatus(FT_HANDLE Handle, uint32_t& NumBytes) override {
        NumBytes = 0;
        auto It = Devices.find(Handle);
        if (It == Devices.end()) return FT_INVALID_HANDLE;
        auto& Kept = It->second.Received;
        // One question fetches at most 4096 bytes, so the answer is what has been collected so far
        // and can grow with the next question.
        std::array<uint8_t, 4096> Chunk{};
        const int Result = ftdi_read_data(It->second.Context, Chunk.data(), static_cast<int>(Chunk.size()));
        if (Result < 0) return FT_IO_ERROR;
        Kept.insert(Kept.end(), Chunk.begin(), Chunk.begin() + Result);
        // Drops the oldest bytes and keeps the newest: 65000 kept plus 4096 fetched make 69096, so
        // the first 3560 go.
        if (Kept.size() > ReceiveKeepLimit)
            Kept.erase(Kept.begin(), Kept.end() - static_cast<std::ptrdiff_t>(ReceiveKeepLimit));
        NumBytes = static_cast<uint32_t>(Kept.size());
        return FT_OK;
    }

    FT_STATUS CyclePort(FT_HANDLE Handle) override {
        ftdi_context* Ctx = ContextOf(Handle);
        if (Ctx == nullptr) return FT_INVALID_HANDLE;
        // The context can exist without an open USB handle, and libusb needs one to reset.
        if (Ctx->usb_dev == nullptr) return FT_DEVICE_NOT_OPENED;
        // A device that re-enumerates after the reset answers "not found": the reset happened,
        // and the caller opens it again as after any cycle.
        const int Result = libusb_reset_device(Ctx->usb_dev);
        return Result == 0 || Result == LIBUSB_ERROR_NOT_FOUND ? FT_OK : FT_IO_ERROR;
    }

private:
    struct Device {
        ftdi_context* Context = nullptr;
        // Fetched by GetQueueStatus but not yet read, oldest first.
        std::vector<uint8_t> Received;
    };

    static void Release(ftdi_context* Ctx) {
        if (Ctx == nullptr) return;
        ftdi_usb_close(Ctx);
        ftdi_free(Ctx);
    }

    ftdi_context* ContextOf(FT_HANDLE Handle) {
        auto It = Devices.find(Handle);
        return It == Devices.end() ? nullptr : It->second.Context;
    }

    // Lists the FTDI adapters attached and opens the first that Matches accepts.
    FT_STATUS OpenFirst(const std::function<bool(ftdi_context*, libusb_device*)>& Matches, FT_HANDLE& Handle) {
        // Without a USB subsystem (no libusb context) no adapter can be attached.
        ftdi_context* Ctx = ftdi_new();
        if (Ctx == nullptr) return FT_DEVICE_NOT_FOUND;
        ftdi_device_list* List = nullptr;
        FT_STATUS Status = FT_DEVICE_NOT_FOUND;
        if (ftdi_usb_find_all(Ctx, &List, 0, 0) > 0) {
            for (ftdi_device_list* Entry = List; Entry != nullptr; Entry = Entry->next) {
                if (!Matches(Ctx, Entry->dev)) continue;
                // The first match decides: if it cannot be claimed, the search ends with
                // FT_DEVICE_NOT_OPENED instead of trying a later adapter.
                Status = ftdi_usb_open_dev(Ctx, Entry->dev) < 0 ? FT_DEVICE_NOT_OPENED : FT_OK;
                break;
            }
        }
        // Can be freed although an adapter was just opened, because an open libusb handle holds
        // its own reference to the device.
        ftdi_list_free(&List);
        if (Status != FT_OK) {
            ftdi_free(Ctx);
            return Status;
        }
        // Skips 0 when the counter wraps round, since 0 stands for "no device open".
        if (NextHandle == 0) NextHandle = 1;
        Handle = NextHandle++;
        // From here the map owns the context; on the failure paths above it was freed on the spot.
        Devices[Handle] = Device{Ctx, {}};
        return FT_OK;
    }

    std::map<FT_HANDLE, Device> Devices;
    FT_HANDLE NextHandle = 1;
};

}  // namespace

std::unique_ptr<FtdiDriver> MakeLibFtdiDriver() { return std::make_unique<LibFtdiDriver>(); }

}  // namespace plat
