#pragma once
// Small helpers shared by the page view tests: running the calls queued
// for after the present event, reading a box's paragraphs, and a user's
// edit of a page's first paragraph.
#include "platform/Streams.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHboxModel.h"
#include "textengine/uNXHmarkup.h"
#include "textengine/uNXHparag.h"

#include <QCoreApplication>

#include <memory>
#include <string>

namespace pvtest {

inline void RunQueued()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::sendPostedEvents();
}

// The paragraphs of a box, each followed by "|".
inline std::string Texts(TNXHbox* box)
{
    if (!box)
        return "(no box)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

// The user types over the first paragraph of the page shown.
inline void TypeOverFirstParagraph(TNXHbox* box, const std::string& markup)
{
    auto& model = box->Model();
    auto rewritten = std::make_unique<TNXHparag>(&model);
    TMemoryStream text(markup);
    ReadParagraphMarkup(*rewritten, text, 0);
    model.Paragraphs()[0] = std::move(rewritten);
    model.ReflowParagraphs(0, model.ParagraphCount() - 1);
    box->MarkModified();
}

} // namespace pvtest
