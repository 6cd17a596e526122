// The e-book package export: XHTML pages in UTF-8, the pictures and files
// they use, the package with its table of contents, and the Mobi compiler
// started on the package when the author asked for it.
#include "convert/uExportRun.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHtext.h"
#include "convert/uExportHost.h"
#include "convert/uNXHtoHtml.h"
#include "platform/Folders.h"
#include "platform/QtText.h"

#include <QFileInfo>

const char* const kOebDocType = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
                                "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n";

namespace {

// The converter's e-book options and document type go back to what they
// were when the export ends, also when it ends early, so that a later
// export of another format writes its pages as before.
class TOebConverterState {
public:
    explicit TOebConverterState(TNXHtoHtml& html)
        : m_html(html), m_stripAddedHtml(html.StripAddedHtml), m_stripJS(html.StripJS),
          m_strict(html.StrictEpub), m_stripSize(html.StripSizeFromCSS), m_multimedia(html.OpfMultimedia),
          m_flashCustom(html.OpfFlashCustom)
    {
    }
    ~TOebConverterState()
    {
        m_html.DocType.clear();
        m_html.NoStyle = false;
        m_html.OpfCoverImage = nullptr;
        m_html.OpfNonLinearPage = nullptr;
        m_html.StripAddedHtml = m_stripAddedHtml;
        m_html.StripJS = m_stripJS;
        m_html.StrictEpub = m_strict;
        m_html.StripSizeFromCSS = m_stripSize;
        m_html.OpfMultimedia = m_multimedia;
        m_html.OpfFlashCustom = m_flashCustom;
    }
    TOebConverterState(const TOebConverterState&) = delete;
    TOebConverterState& operator=(const TOebConverterState&) = delete;

private:
    TNXHtoHtml& m_html;
    bool m_stripAddedHtml, m_stripJS, m_strict, m_stripSize, m_multimedia, m_flashCustom;
};

} // namespace

std::string OebPackageName(const std::string& mainName)
{
    std::string name = BookText::BaseName(mainName);
    if (name.empty())
        name = "Sin Título";
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name + ".opf";
}

void TExportRun::ExportOebPackage(const std::string& folder, int version)
{
    const std::string package = platform::withSlash(folder) + OebPackageName(m_choice.Eprinc);
    std::vector<int32_t> pages;
    std::vector<TNXHoggetto*> objects;
    const TOebSettings& settings = m_choice.EbookSettings;
    const TOebEbookData& data = m_choice.Ebook;

    TNXHtoHtml& html = m_host.HtmlConverter();
    TOebConverterState restore(html);
    html.DocType = kOebDocType;
    html.OpfIdentifier = data.Identifier;
    html.OpfUid = data.Uid;
    html.OpfLanguage = data.Language;
    html.OpfGuide = data.GuideText();
    html.OpfMetadata = data.MetadataText();
    html.OpfCoverImage = m_choice.Cover;
    html.OpfNonLinearPage = m_choice.CoverReplaces;
    html.OpfUseToc = settings.UseToc;
    html.OpfNcx = settings.TocToNcx;
    html.StripAddedHtml = settings.StripAddedHtml;
    html.StripJS = settings.NoScripts;
    html.StrictEpub = settings.Strict;
    html.OpfFlashCustom = settings.FlashCustom;
    html.NoStyle = settings.NoStyles;
    html.StripSizeFromCSS = settings.StripSizeFromCss;
    html.OpfMultimedia = settings.Multimedia;
    m_choice.NoStyle = settings.NoStyles;

    ExportHtmlPages(folder, &pages, &objects, 3);
    html.WriteOpfPackage(package, pages, version, objects);

    if (!settings.CreateMobi || settings.MobiCompiler.empty() ||
        !QFileInfo(tome::text::qs(settings.MobiCompiler)).isFile())
        return;
    RunCompiler(settings.MobiCompiler, MobiCompilerArguments(package, settings.MobiOptions), folder);
}
