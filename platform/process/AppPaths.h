#pragma once
// Where the program lives and where it keeps its files.
#include <filesystem>
#include <string>

namespace plat {

// The running executable's full path.
std::filesystem::path ExecutablePath();

// The program folder: ORVIKSDR_HOME when set, else the executable's folder. Libraries and
// plug-ins are loaded from here only.
std::filesystem::path ProgramDir();

// The folder for the files the program reads and writes beside itself (band plans, trace
// log, calibration files): the program folder when the user may write there, otherwise
// $XDG_DATA_HOME/OrvikSDR (default ~/.local/share/OrvikSDR), seeded with the shipped
// files on first use.
std::filesystem::path DataDir();

// The executable's name without folder and extension.
std::string ExecutableName();

}  // namespace plat
