#pragma once
// The two backends of SerialPort.h behind one interface (internal to platform/serial).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/serial/SerialPort.h"

namespace plat::serialdetail {

class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    virtual bool SetMode(const SerialMode& Mode) = 0;
    virtual bool Escape(CommFunction Function) = 0;
    virtual bool ModemStatus(int32_t& Status) = 0;
    virtual int32_t Read(std::span<uint8_t> Buffer) = 0;
    virtual int32_t BytesQueued() = 0;
    // Replaces the watcher (an empty function stops it); returns once the old one has stopped.
    virtual bool Watch(ModemChangeFunction Changed) = 0;
    // Stops the watcher and releases the device; called once, before destruction.
    virtual bool Close() = 0;
};

std::unique_ptr<SerialDevice> OpenTermiosDevice(const std::string& Path, SerialError& Error);
std::unique_ptr<SerialDevice> OpenSimulatedDevice(const std::string& Path, SerialError& Error);

}  // namespace plat::serialdetail
