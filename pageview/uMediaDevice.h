#pragma once
// The playing device behind the media player control: opens one media
// file, plays, pauses, stops and rewinds it, reports its position and
// length in milliseconds, shows a video on a display panel, and tells the
// end of a play. The program's device plays through the system's media
// framework; tests put a scripted one in its place.
#include "platform/Errors.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// Why a sound cannot play on a system that offers no way to play one.
inline constexpr const char* kNoSoundOutputText =
    "No se puede reproducir el sonido: no hay ning\xC3\xBAn servidor de sonido en marcha ni tarjeta de sonido.";

// Why a sound cannot play when it is asked for and no sound server
// answers, though the system offered one before.
inline constexpr const char* kNoSoundServerAnswersText =
    "No se puede reproducir el sonido: no responde ning\xC3\xBAn servidor de sonido.";

// Why a video's sound track is not heard while its picture plays.
inline constexpr const char* kNoVideoSoundOutputText = "No se puede reproducir el sonido del video: no hay ning\xC3\xBAn "
                                                       "servidor de sonido en marcha ni tarjeta de sonido.";

// Why a video's sound track is not heard while its picture plays, when
// the sound server that answered before does not answer now.
inline constexpr const char* kNoVideoSoundServerAnswersText =
    "No se puede reproducir el sonido del video: no responde ning\xC3\xBAn servidor de sonido.";

// Why a file that holds no bytes does not play.
inline constexpr const char* kEmptyMediaFileText = "El archivo est\xC3\xA1 vac\xC3\xADo: no contiene nada que reproducir.";

// A device that cannot open or play its file.
class EMediaDeviceError : public ETomeError {
public:
    EMediaDeviceError(int code, const std::string& message) : ETomeError(message), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

enum class TMediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

class TMediaDevice {
public:
    virtual ~TMediaDevice() = default;
    // Opens the file; raises EMediaDeviceError when it cannot.
    virtual void Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Back to the start.
    virtual void Rewind() = 0;
    virtual int64_t Position() const = 0;
    virtual int64_t Length() const = 0;
    virtual TMediaMode Mode() const = 0;
    // Shows the video inside the panel at the rectangle; nil: no display.
    // A new panel is given before the file is opened: given to an open
    // file, it makes the framework rebuild its video output under the
    // running stream, which may break it ("Internal data stream error.").
    virtual void SetDisplay(QWidget* panel, const QRect& rect) = 0;
    // The last error in words; empty when none.
    virtual std::string ErrorMessage() const = 0;
    // The number of the last error; 0 when none.
    virtual int ErrorCode() const { return 0; }
    // The end of a play: successful false when it was aborted.
    std::function<void(bool successful)> OnNotify;
    // An error that the device met after a play was asked for, in words.
    std::function<void(const std::string& error)> OnError;
    // A video plays whose sound track nobody can hear, in words: told
    // once for each play asked for, after the framework's signal.
    std::function<void(const std::string& why)> OnSoundUnheard;
};

using TMediaDeviceMaker = std::function<std::unique_ptr<TMediaDevice>()>;
// Tests replace the program's device; an empty maker restores it.
void SetMediaDeviceMaker(TMediaDeviceMaker maker);
std::unique_ptr<TMediaDevice> MakeMediaDevice();
