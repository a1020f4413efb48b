/*
 * Fills and empties the shared holders of the tuning core, transports and oscillators. They are
 * null before Create and after Release, so users such as the shaft encoder test them first.
 */
#include "hardware/ReceiverObjects.h"

namespace ReceiverObjects {

void Create(const std::function<clsOscillator*()>& CreateClockGenerator) {
    VFO = std::make_unique<clsVFO>();
    DDSSerialIF = std::make_unique<clsDDSSerialIF>();
    DDSParallelIF = std::make_unique<clsDDSParallelIF>();
    DDSNullIF = std::make_unique<clsDDSNullIF>();
    FTDIDRB30 = std::make_unique<clsFTDIDRB30>();
    FTDIUS232C = std::make_unique<clsFTDIUS232C>();
    FT232IF = std::make_unique<clsFT232IF>();
    FTDIUSB = std::make_unique<clsFTDIUSB>();
    AD9834 = std::make_unique<clsAD9834>();
    AD9835 = std::make_unique<clsAD9835>();
    AD9850 = std::make_unique<clsAD9850>();
    AD9851 = std::make_unique<clsAD9851>();
    AD9951 = std::make_unique<clsAD9951>();
    // Calling an empty std::function would throw, so without a creator the pointer becomes null.
    CY27EE16Oscillator = CreateClockGenerator ? CreateClockGenerator() : nullptr;
    SoftDDS = std::make_unique<clsSoftDDS>();
    Hamlib = std::make_unique<clsHamlib>();
    EXTIODDS = std::make_unique<clsEXTIODDS>();
}

void Release() {
    // reset() nulls the holder before running the destructor, so code reached from there finds VFO
    // null while the oscillators and transports still exist.
    VFO.reset();
    EXTIODDS.reset();
    Hamlib.reset();
    SoftDDS.reset();
    CY27EE16Oscillator = nullptr;
    AD9951.reset();
    AD9851.reset();
    AD9850.reset();
    AD9835.reset();
    AD9834.reset();
    FTDIUSB.reset();
    FT232IF.reset();
    FTDIUS232C.reset();
    FTDIDRB30.reset();
    DDSNullIF.reset();
    DDSParallelIF.reset();
    DDSSerialIF.reset();
}

}  // namespace ReceiverObjects
