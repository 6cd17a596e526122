#pragma once
// The progress form of a text box's paste: a logical timer of the shared
// 100 ms timer, enabled while a paste runs, shows the form "Clipboard"
// once the paste has taken 200 ms.
class TFTimeElapse;
class TKoSingleTimer;

namespace BoxClipboard {
// The paste's logical timer (200 ms), added to the shared timer on first use.
TKoSingleTimer* ProgressTimer();
// The progress form while a paste shows it; nil otherwise.
TFTimeElapse* ProgressForm();
} // namespace BoxClipboard
