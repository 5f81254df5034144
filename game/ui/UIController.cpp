/*
 * Keeps one process-wide list of panels and switches between them by type. A panel's Init puts it
 * in the list and its destructor takes it out. Once OnEnable has run, the two show events lead to
 * the handlers here, which search that list.
 */
#include "game/ui/UIController.h"

#include <algorithm>

namespace jm {

void IInterfacePanel::Init() {
    UIController::InterfacePanels().push_back(this);
}

// Drops each copy of the pointer; a panel whose Init never ran is simply not found.
IInterfacePanel::~IInterfacePanel() {
    auto& panels = UIController::InterfacePanels();
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
}

std::vector<IInterfacePanel*>& UIController::InterfacePanels() {
    static std::vector<IInterfacePanel*> panels;
    return panels;
}

namespace {

IInterfacePanel* FirstOfType(UIPanelType type) {
    const auto& panels = UIController::InterfacePanels();
    auto it = std::find_if(panels.begin(), panels.end(),
                           [type](const IInterfacePanel* p) { return p->GetUIPanelType() == type; });
    return it == panels.end() ? nullptr : *it;
}

} // namespace

// With no panel of the type registered, the others are still hidden.
void UIController::ShowPanelAlone(UIPanelType type) {
    if (IInterfacePanel* target = FirstOfType(type)) target->Show();
    // Collect first: a Show() or Hide() may register nothing new, but never iterate a list that a
    // handler could grow.
    std::vector<IInterfacePanel*> others;
    for (IInterfacePanel* p : InterfacePanels())
        if (p->GetUIPanelType() != type) others.push_back(p);
    for (IInterfacePanel* p : others)
        p->Hide();
}

void UIController::ShowPanelAlong(UIPanelType type) {
    if (IInterfacePanel* target = FirstOfType(type)) target->Show();
}

void UIController::OnEnable() {
    Listen<&UIController::ShowPanelAlone>(ShowUIPanelAloneAction);
    Listen<&UIController::ShowPanelAlong>(ShowUIPanelAlongAction);
}

} // namespace jm
