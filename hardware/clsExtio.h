#pragma once
// Receiver hardware object in its start-up form: constructed with its defaults, touching no
// hardware. Its operations arrive with the receiver hardware control.
#include <cstdint>
#include <string>

// The ExtIO plug-in wrapper; it loads a library only when a plug-in model names one.
class clsExtio {
public:
    std::string LibraryName;
};
