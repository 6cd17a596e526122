#pragma once
// Small guards of the window state that the command handlers share.

// Clears the save reminder for one command and lets it ask again after.
class TReminderPause {
public:
    explicit TReminderPause(bool& allowed) : m_allowed(allowed) { m_allowed = false; }
    ~TReminderPause() { m_allowed = true; }
    TReminderPause(const TReminderPause&) = delete;
    TReminderPause& operator=(const TReminderPause&) = delete;

private:
    bool& m_allowed;
};

// A guarded command: runs only while no other guarded command runs.
class TCommandGuard {
public:
    TCommandGuard(bool& ready, bool& reminder) : m_ready(ready), m_reminder(reminder), m_entered(ready)
    {
        if (m_entered) {
            m_ready = false;
            m_reminder = false;
        }
    }
    ~TCommandGuard()
    {
        if (m_entered) {
            m_ready = true;
            m_reminder = true;
        }
    }
    explicit operator bool() const { return m_entered; }
    TCommandGuard(const TCommandGuard&) = delete;
    TCommandGuard& operator=(const TCommandGuard&) = delete;

private:
    bool& m_ready;
    bool& m_reminder;
    bool m_entered;
};

// Gives a flag a value for a scope and puts the former one back after.
class TFlagHold {
public:
    TFlagHold(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagHold() { m_flag = m_old; }
    TFlagHold(const TFlagHold&) = delete;
    TFlagHold& operator=(const TFlagHold&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
