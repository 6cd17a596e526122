#pragma once
// The small brackets every dialog of this folder keeps.
#include <cstdint>

class TInsiemeCornici;

// While a dialog fills its controls from a record, their change handlers
// return at once: filling never writes back into the record.
class TLoadingGuard {
public:
    explicit TLoadingGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TLoadingGuard() { m_flag = m_old; }
    TLoadingGuard(const TLoadingGuard&) = delete;
    TLoadingGuard& operator=(const TLoadingGuard&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Before a dialog changes the records of pages that the main page view may
// show, the view lets go of its page (page number -1); the old number comes
// back when the guard ends, also when a step failed.
class TMainPageGuard {
public:
    explicit TMainPageGuard(TInsiemeCornici* view);
    ~TMainPageGuard();
    TMainPageGuard(const TMainPageGuard&) = delete;
    TMainPageGuard& operator=(const TMainPageGuard&) = delete;

private:
    TInsiemeCornici* m_view;
    int32_t m_page = -1;
};
