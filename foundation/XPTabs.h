#pragma once
// Tab and page controls of the themed look. The first one that paints a
// selected tab fills in the theme's colours from that tab, as the style
// draws it; when the style does not draw the tabs, the tab under the mouse
// gets a gradient. GUI thread only.
#include <QTabBar>
#include <QTabWidget>

class TXPTabBar;

// What a themed panel asks of the tab or page control it lies on.
class IXPTabHost {
public:
    virtual ~IXPTabHost() = default;
    // The fixed height of the tabs, or 0 when they take their own.
    virtual int TabHeight() const = 0;
    virtual TXPTabBar* Tabs() const = 0;
    virtual bool IsPageControl() const = 0;
};

// The nearest tab or page control that holds the widget (not the widget itself).
IXPTabHost* FindTabHost(const QWidget* widget);

class TXPTabBar : public QTabBar {
public:
    TXPTabBar(IXPTabHost* host, QWidget* parent);

    // True: the style draws the tabs and the theme is sampled from them;
    // false: the tabs are drawn here, with the hot tab in a gradient.
    bool UseMSDrawing() const { return m_useMSDrawing; }
    void SetUseMSDrawing(bool on);
    // The tab under the mouse, or -1.
    int HotTrackTab() const { return m_hotTab; }

    // The selected tab as the style draws it, in a picture the size of the
    // tab bar; a null picture without a selected tab.
    QImage RenderSelectedTab() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintOwnTabs();
    void SampleTabColors();

    IXPTabHost* m_host;
    bool m_useMSDrawing = true;
    bool m_resampling = false;
    int m_hotTab = -1;
};

// A tab strip over an area that holds controls (no pages of its own).
class TXPTabControl : public QWidget, public IXPTabHost {
public:
    explicit TXPTabControl(QWidget* parent = nullptr);

    int TabIndex() const;
    void SetTabIndex(int index);
    void SetTabHeight(int height);
    int TabHeight() const override { return m_tabHeight; }
    TXPTabBar* Tabs() const override { return m_tabs; }
    bool IsPageControl() const override { return false; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TXPTabBar* m_tabs;
    int m_tabHeight = 0;
};

// Pages with a tab each.
class TXPPageControl : public QTabWidget, public IXPTabHost {
public:
    explicit TXPPageControl(QWidget* parent = nullptr);

    void SetTabHeight(int height);
    int TabHeight() const override { return m_tabHeight; }
    TXPTabBar* Tabs() const override { return m_tabs; }
    bool IsPageControl() const override { return true; }

private:
    TXPTabBar* m_tabs;
    int m_tabHeight = 0;
};
