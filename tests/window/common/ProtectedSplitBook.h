#pragma once
// A book whose second page "marcos" is split into frames: "izquierda"
// (30 %) shows the page "secreto guardado", which is protected by the
// password "CLAVE" in slot 1, and "derecha" the rest with the page "libre".
#include "BookPieces.h"
#include "ReaderTestUtil.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tometest {

inline readertest::TBookPlan ProtectedSplitBookPlan()
{
    readertest::TBookPlan plan;
    plan.pages = {"portada", "marcos", "secreto guardado", "libre"};
    plan.protectedPage = 2;
    plan.passwordSlot = 1;
    plan.password = "CLAVE";
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        TNonVisCornice root;
        root.Record() = FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = FrameRecord("izquierda", 1, 0, 30, pages[2]);
        root.AddChild().Record() = FrameRecord("derecha", 3, 2, 0, pages[3]);
        ASSERT_TRUE(tometest::SplitPage(book, *book.FindObject(0, pages[1]), root));
    };
    return plan;
}

} // namespace tometest
