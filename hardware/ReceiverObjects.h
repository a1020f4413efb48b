#pragma once
// The receiver hardware objects that start-up creates once each and keeps for the run.
#include <functional>
#include <memory>

#include "hardware/clsAD9834.h"
#include "hardware/clsAD9835.h"
#include "hardware/clsAD9850.h"
#include "hardware/clsAD9851.h"
#include "hardware/clsAD9951.h"
#include "hardware/clsDDSNullIF.h"
#include "hardware/clsDDSParallelIF.h"
#include "hardware/clsDDSSerialIF.h"
#include "hardware/clsEXTIODDS.h"
#include "hardware/clsFT232IF.h"
#include "hardware/clsFTDIDRB30.h"
#include "hardware/clsFTDIUS232C.h"
#include "hardware/clsFTDIUSB.h"
#include "hardware/clsHamlib.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsSoftDDS.h"
#include "hardware/clsVFO.h"

namespace ReceiverObjects {

// Each holder is never destroyed: the objects save their settings when released, which the
// main window's unload does; nothing may do so after the process's end began.
inline std::unique_ptr<clsVFO>& VFO = *new std::unique_ptr<clsVFO>;
inline std::unique_ptr<clsDDSSerialIF>& DDSSerialIF = *new std::unique_ptr<clsDDSSerialIF>;
inline std::unique_ptr<clsDDSParallelIF>& DDSParallelIF = *new std::unique_ptr<clsDDSParallelIF>;
inline std::unique_ptr<clsDDSNullIF>& DDSNullIF = *new std::unique_ptr<clsDDSNullIF>;
inline std::unique_ptr<clsFTDIDRB30>& FTDIDRB30 = *new std::unique_ptr<clsFTDIDRB30>;
inline std::unique_ptr<clsFTDIUS232C>& FTDIUS232C = *new std::unique_ptr<clsFTDIUS232C>;
inline std::unique_ptr<clsFT232IF>& FT232IF = *new std::unique_ptr<clsFT232IF>;
inline std::unique_ptr<clsFTDIUSB>& FTDIUSB = *new std::unique_ptr<clsFTDIUSB>;
inline std::unique_ptr<clsAD9834>& AD9834 = *new std::unique_ptr<clsAD9834>;
inline std::unique_ptr<clsAD9835>& AD9835 = *new std::unique_ptr<clsAD9835>;
inline std::unique_ptr<clsAD9850>& AD9850 = *new std::unique_ptr<clsAD9850>;
inline std::unique_ptr<clsAD9851>& AD9851 = *new std::unique_ptr<clsAD9851>;
inline std::unique_ptr<clsAD9951>& AD9951 = *new std::unique_ptr<clsAD9951>;
inline std::unique_ptr<clsSoftDDS>& SoftDDS = *new std::unique_ptr<clsSoftDDS>;
inline std::unique_ptr<clsHamlib>& Hamlib = *new std::unique_ptr<clsHamlib>;
inline std::unique_ptr<clsEXTIODDS>& EXTIODDS = *new std::unique_ptr<clsEXTIODDS>;

// The clock-generator oscillator lives in its own folder beside this one; start-up hands it
// in here so the receiver set-up can choose it. Not owned.
inline clsOscillator* CY27EE16Oscillator = nullptr;

// Creates one object each, in start-up order. CreateClockGenerator makes the clock-generator
// oscillator (its place is between the AD9951 and the software oscillator) and returns it;
// without it there is none.
void Create(const std::function<clsOscillator*()>& CreateClockGenerator = {});

// Releases them: the tuning core first, then the rest in reverse order of creation. The
// clock-generator oscillator belongs to its creator; only the reference to it is dropped.
void Release();

}  // namespace ReceiverObjects
