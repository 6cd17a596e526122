// A video that plays by itself on the page the reading program opens, whose
// file was deleted from the book: the error box says so in its own words,
// accented letters and all, once, and the caption on the video says the same.
#include "BoxesAnswered.h"
#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHvisu_media.h"
#include "pageview/uRegisterPageView.h"
#include "platform/ProgramKind.h"
#include "reader/u3MainFormR.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cstdio>

namespace mediaErrorBoxTest {

class MediaErrorBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterPageViewServices(); }
    void SetUp() override
    {
        readertest::ClearReaderSettings();
        dir = tometest::newScratchSubdir("mediaerrorbox");
    }
    void TearDown() override
    {
        form.reset();
        platform::setProgramKind(platform::ProgramKind::Authoring);
    }

    QString dir;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MediaErrorBoxTest, TheBoxOfAVideoWhoseFileWasDeletedReadsInItsOwnWords)
{
    const QString path = dir + "/video.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"portada"};
    plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
        // A video kept in the book, then deleted from its files.
        TNXHoggetto* file = book.NewObject(TOggettiHel::genLink);
        file->SetMemoryData(std::make_unique<TMemoryStream>(std::string("RIFF0000AVI LIST")));
        TNXHoggetto* media = book.NewObject(TOggettiHel::multiMedia);
        TObjectRecord& r = media->Rec();
        r.Set(RecMedia::Subtype, uint8_t(3));
        r.Set(RecMedia::Media, file->GetId());
        r.Set(RecMedia::Action, uint8_t(1)); // plays by itself
        r.Set(RecMedia::Loops, int16_t(1));
        r.Set(RecMedia::Width, int16_t(200));
        r.Set(RecMedia::Height, int16_t(150));
        r.Set(RecMedia::SizeInPercent, uint8_t(0));
        file->Delete();
        char mark[16];
        std::snprintf(mark, sizeof mark, "<$%08X>", static_cast<unsigned>(media->GetId()));
        book.FindObject(0, pages.at(0))
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >portada " + std::string(mark) + " fin" +
                                                            std::string(1, '\0')));
    };
    readertest::WriteBook(path, plan);

    tometest::TBoxesAnswered boxes;
    platform::setProgramKind(platform::ProgramKind::Reading);
    form = readertest::OpenWindow({path.toStdString()});
    ASSERT_TRUE(tometest::showAndActivate(form.get()));
    readertest::Settle(*form);

    const std::string said = ".275.No se encontr\xC3\xB3 el archivo: ";
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 10000)) << "no error box came";
    EXPECT_EQ(boxes.texts.front(), said);
    // Answered, the box does not come back while the page stays.
    tometest::waitUntil([&] { return boxes.texts.size() > 1; }, 1500);
    EXPECT_EQ(boxes.texts.size(), 1u) << "the box came " << boxes.texts.size() << " times";

    TMyyMultimedia* control = form->findChild<TMyyMultimedia*>();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->CaptionLabel(), nullptr);
    EXPECT_EQ(control->CaptionLabel()->text().toStdString(), said);
}

} // namespace mediaErrorBoxTest
