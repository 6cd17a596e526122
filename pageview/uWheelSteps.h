#pragma once
// Wheel turns in whole notches. Fine wheels and touchpads report parts of a
// notch; the parts add up until they make one, so that slow scrolling moves
// the page too. Turning the other way forgets the part gathered.
class TWheelSteps {
public:
    // One notch of a common wheel, in the eighths of a degree that wheel
    // events report.
    static constexpr int kNotch = 120;

    // Adds a turn and answers the whole notches it completes (positive
    // forward, away from the user).
    int Take(int angleDelta)
    {
        if ((angleDelta > 0 && m_rest < 0) || (angleDelta < 0 && m_rest > 0))
            m_rest = 0;
        m_rest += angleDelta;
        const int notches = m_rest / kNotch;
        m_rest -= notches * kNotch;
        return notches;
    }
    void Reset() { m_rest = 0; }

private:
    int m_rest = 0;
};
