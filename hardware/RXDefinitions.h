#pragma once
// The receiver-model table in its start-up form: the rows arrive with the receiver hardware
// control; start-up only needs it callable and marked built.
namespace RXDefinitions {

inline bool IsInitialised = false;

// Builds the table from scratch; reads SampleRate and CurrentIFOffset, so start-up calls it
// after both are set.
void Initialise();

}  // namespace RXDefinitions
