#pragma once
#include <cstdint>

// What the text engine asks of the control of an object embedded in text,
// beyond what every widget does. The page view's object controls implement
// it beside their widget side (a control found through the object's
// Control() is asked with dynamic_cast).
class TInlineControl {
public:
    virtual ~TInlineControl() = default;
    // The control sits in a text box already.
    virtual bool Hosted() const = 0;
    // Builds or updates the control from its stored object.
    virtual void ApplyObject() = 0;
    // The width that the control's percentage sizes refer to.
    virtual void SetReferenceWidth(int32_t width) = 0;
    // The control's height is a share of its page's visible height: the
    // text is laid out again when that height changes.
    virtual bool FollowsPageHeight() const { return false; }
};
