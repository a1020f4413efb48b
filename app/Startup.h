#pragma once
// Wires the start-up steps that create objects of the subsystems above the frame.
void InstallStartupHooks();
