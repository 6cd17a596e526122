#pragma once
// A media device for tests, in place of the one that plays files.
#include "pageview/uMediaDevice.h"

#include <cstdint>
#include <string>
#include <vector>

// A media device that plays when told and ends a play when the test says
// so; what it was asked to do goes into its log.
struct DeviceLog {
    int opens = 0, plays = 0, stops = 0, closes = 0;
    int64_t position = 0;
    TMediaDevice* last = nullptr;
    // The device error an open raises (0: none), with the device's message.
    int openError = 0;
    std::string openMessage;
    // The files opened, in their order.
    std::vector<std::string> opened;
    // Display panels given, and those given while a file was open: the
    // media framework then builds its video output anew under the running
    // stream, which may break it ("Internal data stream error.").
    int panelsGiven = 0, panelsGivenWhileOpen = 0;
};

class ScriptedDevice : public TMediaDevice {
public:
    explicit ScriptedDevice(DeviceLog& log) : m_log(log) { log.last = this; }
    ~ScriptedDevice() override
    {
        if (m_log.last == this)
            m_log.last = nullptr;
    }
    void Open(const std::string& path) override
    {
        if (m_log.openError != 0)
            throw EMediaDeviceError(m_log.openError, m_log.openMessage);
        ++m_log.opens;
        m_log.opened.push_back(path);
        m_mode = TMediaMode::Stopped;
    }
    void Close() override
    {
        ++m_log.closes;
        m_mode = TMediaMode::NotReady;
    }
    void Play() override
    {
        ++m_log.plays;
        m_mode = TMediaMode::Playing;
    }
    void Pause() override { m_mode = TMediaMode::Paused; }
    void Stop() override
    {
        ++m_log.stops;
        m_mode = TMediaMode::Stopped;
    }
    void Rewind() override {}
    int64_t Position() const override { return m_log.position; }
    int64_t Length() const override { return 1000; }
    TMediaMode Mode() const override { return m_mode; }
    void SetDisplay(QWidget* panel, const QRect&) override
    {
        if (panel == m_panel)
            return;
        m_panel = panel;
        ++m_log.panelsGiven;
        if (m_mode != TMediaMode::NotReady)
            ++m_log.panelsGivenWhileOpen;
    }
    std::string ErrorMessage() const override { return {}; }
    // The play reached its end.
    void Finish()
    {
        m_mode = TMediaMode::Stopped;
        if (OnNotify)
            OnNotify(true);
    }

private:
    DeviceLog& m_log;
    TMediaMode m_mode = TMediaMode::NotReady;
    QWidget* m_panel = nullptr;
};
