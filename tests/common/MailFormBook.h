#pragma once
// A page form sent by e-mail, as a book stores it: a form start mailing
// to lector@example.org, a one-line field "nombre" (empty), a check box
// "acepto" (value "si", not ticked), a hidden field "oculto"
// ("clave-oculta"), a one-line field "ciudad" showing "Sevilla" and the
// submit button "enviar" ("Enviar"), in that order on the page.
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_submit.h"
#include "platform/Streams.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tometest {

inline std::string FormObjectMark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

inline TNXHoggetto* AddFormField(TNXHset& book, uint8_t subtype, const std::string& name, const std::string& value)
{
    TNXHoggetto* o = book.NewObject(TOggettiHel::inputStat);
    TObjectRecord& r = o->Rec();
    r.Set(RecFormField::Subtype, subtype);
    r.Set(RecFormField::Name, name);
    r.Set(RecFormField::Value, value);
    r.Set(RecFormField::Width, 20);
    r.Set(RecFormField::ShowValue, 1);
    return o;
}

// Puts the form on the page of that index.
inline void AddMailForm(TNXHset& book, int page)
{
    TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
    start->Rec().Set(RecFormStart::Subtype, FormSubmit::Mail);
    start->Rec().Set(RecFormStart::Action, std::string("lector@example.org"));
    TNXHoggetto* name = AddFormField(book, 1, "nombre", "");
    TNXHoggetto* check = AddFormField(book, FormSubmit::CheckBox, "acepto", "si");
    check->Rec().Set(RecFormField::Checked, 0);
    TNXHoggetto* hidden = AddFormField(book, FormSubmit::Hidden, "oculto", "clave-oculta");
    TNXHoggetto* city = AddFormField(book, 1, "ciudad", "Sevilla");
    TNXHoggetto* button = book.NewObject(TOggettiHel::bottoneCGI);
    button->Rec().Set(RecButton::Subtype, 1);
    button->Rec().Set(RecButton::Name, std::string("enviar"));
    button->Rec().Set(RecButton::Caption, std::string("Enviar"));
    button->Rec().Set(RecButton::Image, -1);
    button->Rec().Set(RecButton::Target, -1);
    book.FindObject(0, page)->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >" + FormObjectMark(start) + "Nombre: " + FormObjectMark(name) + "<Z S0 >" + FormObjectMark(check) +
        " acepto las condiciones<Z S0 >" + FormObjectMark(hidden) + "Ciudad: " + FormObjectMark(city) + "<Z S0 >" +
        FormObjectMark(button) + std::string(1, '\0')));
}

} // namespace tometest
