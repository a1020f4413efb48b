#ifndef ORVIK_PLUGINS_EXTIO_EXTIO_H
#define ORVIK_PLUGINS_EXTIO_EXTIO_H
/*
 * The ExtIO hardware plug-in interface, shared by the host and every plug-in.
 *
 * A plug-in is a shared library in the program folder exporting these functions under their
 * plain C names; the host finds each by that exact name, letter case included, and skips one
 * a plug-in does not export. Frequencies are whole hertz, sample rates samples per second,
 * both 32-bit signed. Boolean results are real bools.
 *
 * InitHW gets two buffers of EXTIO_TEXT_BUFFER_SIZE bytes owned by the host and zero-filled:
 * the plug-in writes its name into the first and its model into the second, each a text of at
 * most 256 bytes plus its terminating zero, and sets the hardware type. The buffers are valid
 * only during the call.
 *
 * Order of calls: InitHW; OpenHW; StartHW(0); ShowGUI twice; then SetHWLO, followed by
 * TuneChanged when exported, for every tuning step; finally StopHW and CloseHW, after which
 * the host may unload the library at once, so CloseHW ends every thread of the plug-in.
 * Every export is harmless in every state the host can reach, also after an InitHW that
 * returned false and after CloseHW.
 *
 * The declarations below carry default visibility, so a plug-in that includes this header and
 * is built with hidden visibility (OrvikExtIOPlugin.cmake) exports its entry points and
 * nothing else. EXTIO_EXPORT marks a plug-in's own extra exports.
 */
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#define EXTIO_TEXT_BUFFER_SIZE 257
/* The signal reaches the host through the sound card; the plug-in delivers no samples. */
#define EXTIO_HWTYPE_SOUNDCARD 4
/* Callback status: the plug-in changed the LO itself (from its own window, or while starting). */
#define EXTIO_STATUS_LO_CHANGED 101

#ifdef __cplusplus
#define EXTIO_C_LINKAGE extern "C"
#else
#define EXTIO_C_LINKAGE
#endif
#define EXTIO_API __attribute__((visibility("default")))
#define EXTIO_EXPORT EXTIO_C_LINKAGE EXTIO_API

#ifdef __cplusplus
extern "C" {
#endif

/* The host's routine a plug-in may call on the host's thread: (-1, status, 0.0, null). */
typedef void (*ExtIOCallback)(int32_t Count, int32_t Status, float IQOffset, void* Data);

EXTIO_API bool InitHW(char* Name, char* Model, int32_t* Type);  /* true: hardware present and usable */
EXTIO_API bool OpenHW(void);  /* true: hardware opened */
EXTIO_API int32_t StartHW(int32_t LOFreq);  /* 0: started */
EXTIO_API void StopHW(void);
EXTIO_API void CloseHW(void);
EXTIO_API int32_t SetHWLO(int32_t LOFreq);  /* 0: LO taken */
EXTIO_API int32_t GetHWLO(void);  /* Hz */
EXTIO_API int32_t GetHWSR(void);  /* samples per second, or 0 */
EXTIO_API int32_t GetStatus(void);
EXTIO_API void SetCallback(ExtIOCallback Callback);
EXTIO_API void ShowGUI(void);
EXTIO_API void HideGUI(void);
EXTIO_API void IFLimitsChanged(int32_t Low, int32_t High);
EXTIO_API void TuneChanged(int32_t Freq);  /* the tuned frequency, Hz */
EXTIO_API void ModeChanged(char Mode);
EXTIO_API int32_t GetTune(void);
EXTIO_API void GetFilters(int32_t* LoCut, int32_t* HiCut, int32_t* Pitch);
EXTIO_API char GetMode(void);
EXTIO_API void RawDataReady(int32_t SampleRate, int32_t* Left, int32_t* Right, int32_t NumSamples);

#ifdef __cplusplus
}
#endif

#endif
