#pragma once
// The small pictures that stand for objects without a visible form of
// their own, and the icon controls that show them on an edited page:
// notes, HTML blocks, server data, launch actions, anchors, link marks,
// the placeholders of the HTML wrapper, hidden and dynamic fields and the
// start of a form.
#include "pageview/uMyyVisual.h"

#include <QImage>

#include <string>
#include <vector>

namespace ObjectIcons {
// The names of the pictures the program carries (19).
const std::vector<std::string>& Names();
// The names the reading program loads (14): the wrapper's picture, page
// background, coordinate and parameter placeholders are left out.
bool LoadedWhenReading(const std::string& name);
// The picture of a name, loaded once from the program's resources; nil
// for an unknown name or one the running program does not load.
const QImage* Picture(const std::string& name);
} // namespace ObjectIcons

class TMyyBelPanel : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyBelPanel(QWidget* owner = nullptr);
    ~TMyyBelPanel() override;

    // The icon's name by the object's type and subtype (empty: none) and
    // the width the control takes (0: the icon's own).
    static std::string IconName(uint8_t type, uint8_t subtype, bool readOnly);
    static int IconWidth(uint8_t type, uint8_t subtype);

    const QImage* Icon() const { return m_icon; }
    QSize NormalSize() const { return m_normal; }
    bool IsAnchor() const;
    bool IsNote() const;

    bool IsOpaque() const override { return false; }
    void SetReadOnly(bool on) override;
    void ObjectChanged() override;
    void ApplyObject() override;
    bool NeedsReapply(bool flag) override;
    void Click() override;

protected:
    void DblClick() override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool AnchorPreview() const;
    bool Drawn() const;
    void Unregister();
    void LayOutLineAgain();

    const QImage* m_icon = nullptr;
    QSize m_normal{18, 18};
    bool m_registeredAction = false;
    bool m_registeredAnchor = false;
};

// The icon of a form start.
class TMyyInizioForm : public TMyyBelPanel {
    Q_OBJECT
public:
    using TMyyBelPanel::TMyyBelPanel;
};
