#ifndef ORVIK_PLUGINS_TZ4_EXTIO_TZ4_H
#define ORVIK_PLUGINS_TZ4_EXTIO_TZ4_H
/*
 * For programs that drive a TZ-4 radio through ExtIO_TZ4.so without an ExtIO host: the
 * command record, the exported control class CMyClassInterface and the plug-in's further
 * exports. The ExtIO entry points themselves are in plugins/extio/ExtIO.h.
 *
 * Every call belongs on one thread; when a QApplication exists, on its thread (the plug-in's
 * windows live there). Without one the plug-in works windowless: its boxes become stderr
 * lines answered with Cancel, and the device selection takes the entry it would preselect.
 */
#include <stddef.h>
#include <stdint.h>

#include "plugins/extio/ExtIO.h"

#ifdef __cplusplus

/*
 * One command for the radio: bytes 0 to 5 are the packet exactly as it is written to the
 * device (command code, four argument bytes, bootloader request byte). Command codes:
 * 1 frequency, 2 phase, 3 band select, 5 mute, 6 unmute; 0 between commands.
 */
class TZ4_iobuf {
public:
    uint8_t command;
    uint8_t args[4];
    uint8_t bootloadReq;  /* 0x15 while a request to start the bootloader is sent */
    void* usbDevice;      /* the open device's handle; null while none is open */
    int32_t sampleFreq;   /* LO-step setting 1 to 4: grid 9, 18, 37, 73 kHz */
};

/* Programs outside the library read and write the record through GetIobufPtr. */
static_assert(offsetof(TZ4_iobuf, command) == 0 && offsetof(TZ4_iobuf, args) == 1 &&
                  offsetof(TZ4_iobuf, bootloadReq) == 5 && offsetof(TZ4_iobuf, usbDevice) == 8 &&
                  offsetof(TZ4_iobuf, sampleFreq) == 16 && sizeof(TZ4_iobuf) == 24,
              "TZ4_iobuf layout is part of the library's interface (LP64)");

/*
 * Commands through one record. Each command writes the six packet bytes to the record's
 * device, pauses 50 ms and sets command back to 0; with no device open it only updates the
 * record. Write results are not examined.
 *
 * Assignment shares the source's record: both objects then command the same device with the
 * same setting. A record is freed when its last object goes.
 */
class EXTIO_API CMyClassInterface {
public:
    CMyClassInterface();  /* a zero-filled record: no device, setting 0 */
    ~CMyClassInterface();
    CMyClassInterface& operator=(const CMyClassInterface& Source);
    CMyClassInterface(const CMyClassInterface&) = delete;

    void SetUSBDevice(void* Handle);  /* a handle the caller opened; sends nothing */
    void SetSampleFreq(int32_t Setting);
    int32_t GetSampleFreq();
    /* Word in units of 1.2e9 / 2^32 Hz; only bits 9 to 27 reach the device (fewer at the
       coarser settings). Returns the word the packet carries. */
    int32_t SetFrequency(int32_t Word);
    void Bandswitch(int32_t Band);  /* 1 to 8: filter mask 1 << (Band - 1); others resend the last */
    void SetPhase(float Degrees);
    void MuteRcvr();
    void UnMuteRcvr();
    /* Asks the radio to start its bootloader, then closes the device for good. */
    void SetBootloadReq();
    uint8_t GetBootloadReq();
    void ClearBootloadReq();
    void ClearCommand();
    TZ4_iobuf* GetIobufPtr();

private:
    TZ4_iobuf* iobuf;
};

extern "C" {
#else
typedef struct TZ4_iobuf TZ4_iobuf;
#endif

/* Creates the control window; modal after OpenHWStandalone (returns when it closes). 0. */
EXTIO_API int32_t CallDlg(void);
/* Lists the radios found; false when the library cannot count them. */
EXTIO_API bool GetDeviceList(void);
/* Lets the user choose a radio and opens it into the plug-in's own record; true when one opened. */
EXTIO_API bool SelectDevice(void);
/* SelectDevice, then the control window run modally; 1 when a radio was opened. */
EXTIO_API int32_t OpenHWStandalone(void);
/* Returns Record unchanged. */
EXTIO_API TZ4_iobuf* GetIobufPtr(TZ4_iobuf* Record);

#ifdef __cplusplus
}
#endif

#endif
