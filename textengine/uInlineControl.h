#pragma once
// What the text engine asks of the control of an object embedded in text,
// beyond what every widget does. The page view's object controls implement
// it beside their widget side (a control found through the object's
// Control() is asked with dynamic_cast).
class TInlineControl {
public:
    virtual ~TInlineControl() = default;
    // Builds or updates the control from its stored object.
    virtual void ApplyObject() = 0;
};
