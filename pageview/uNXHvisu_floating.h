#pragma once
// The independent frame: an on-page control that shows another page of
// the same book in an inner, always read-only page view, with that page's
// frames, links and objects. Links followed inside it go to the outer
// view; link targets can name it like any frame.
#include "pageview/uMyyVisual.h"

#include <QPointer>

#include <memory>

class TNXHCustomFrameSet;
class TNXHFrame;
class TNXHpage;
class TObjectRecord;

class TMyyFloating : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyFloating(QWidget* owner = nullptr);
    ~TMyyFloating() override;

    TNXHCustomFrameSet* InnerView() const { return m_inner; }
    // The page the object names is one that holds this frame (directly or
    // through other frames and independent frames): it is not shown.
    bool ShowsAHolder() const { return m_showsHolder; }
    // The page holds this frame: it, or a page or view around it, shows
    // that page.
    bool PageHoldsThis(int32_t page) const;

    void ObjectChanged() override;
    void ApplyObject() override;
    void GetValue(std::string& text) override { text.clear(); }
    void SetValue(const std::string&) override {}
    void SetReferenceWidth(int32_t width) override;
    bool FollowsPageHeight() const override;
    void BeginSizing() override;
    void EndSizing() override;
    // The page shown inside stays only read; its media play only while
    // the page that holds the frame is only read too.
    void SetReadOnly(bool on) override;
    // On a page that is only read, Tab passes the frame as it passes the
    // frames of a split page: on to the window's next control.
    uint32_t GetDlgCode() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TNXHCustomFrameSet* OuterView();
    void ApplyModes();
    void GiveRootFrameLooks(TNXHFrame& root);

    TNXHCustomFrameSet* m_inner; // child
    // The object as the inner view last showed it; none before.
    std::unique_ptr<TObjectRecord> m_shownRecord;
    QPointer<TNXHpage> m_registeredOn;
    bool m_showsHolder = false;
};
