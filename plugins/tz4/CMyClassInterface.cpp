#include <cstring>
#include <new>

#include "plugins/tz4/ExtIO_TZ4.h"
#include "plugins/tz4/TZ4Commands.h"

namespace {

// The record and the count of objects sharing it. The class keeps only the record's address
// (programs read the record through it), so the count sits right behind the record.
struct SharedRecord {
    TZ4_iobuf Record;
    long Owners;
};
static_assert(offsetof(SharedRecord, Record) == 0);

SharedRecord* SharedOf(TZ4_iobuf* Record) { return reinterpret_cast<SharedRecord*>(Record); }

void Release(TZ4_iobuf* Record) {
    if (Record && --SharedOf(Record)->Owners == 0) delete SharedOf(Record);
}

}  // namespace

CMyClassInterface::CMyClassInterface() {
    auto* Shared = new SharedRecord{};
    Shared->Owners = 1;
    iobuf = &Shared->Record;
}

CMyClassInterface::~CMyClassInterface() { Release(iobuf); }

CMyClassInterface& CMyClassInterface::operator=(const CMyClassInterface& Source) {
    ++SharedOf(Source.iobuf)->Owners;  // first, so self-assignment keeps the record
    Release(iobuf);
    iobuf = Source.iobuf;
    return *this;
}

void CMyClassInterface::SetUSBDevice(void* Handle) { iobuf->usbDevice = Handle; }
void CMyClassInterface::SetSampleFreq(int32_t Setting) { iobuf->sampleFreq = Setting; }
int32_t CMyClassInterface::GetSampleFreq() { return iobuf->sampleFreq; }
int32_t CMyClassInterface::SetFrequency(int32_t Word) { return tz4::SendFrequencyWord(*iobuf, Word); }
void CMyClassInterface::Bandswitch(int32_t Band) { tz4::SendBandSelect(*iobuf, Band); }
void CMyClassInterface::SetPhase(float Degrees) { tz4::SendPhase(*iobuf, Degrees); }
void CMyClassInterface::MuteRcvr() { tz4::SendMute(*iobuf, true); }
void CMyClassInterface::UnMuteRcvr() { tz4::SendMute(*iobuf, false); }
void CMyClassInterface::SetBootloadReq() { tz4::RequestBootload(*iobuf); }
uint8_t CMyClassInterface::GetBootloadReq() { return iobuf->bootloadReq; }
void CMyClassInterface::ClearBootloadReq() { iobuf->bootloadReq = 0; }
void CMyClassInterface::ClearCommand() { iobuf->command = 0; }
TZ4_iobuf* CMyClassInterface::GetIobufPtr() { return iobuf; }
