// Throughput of the page codecs on a large buffer of book-like text, one
// figure a line (MB/s, 1 MB = 10^6 bytes): LZRW1-KH and LZHUF compress and
// decompress, Blowfish ECB, and gzip -1 / gzip -dc on the same data for
// comparison (when gzip is installed).
//
//   tome_codecs_bench [megabytes]     default 32

#include "codecs/Blowunit.h"
#include "codecs/LZRW1.h"
#include "platform/Streams.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The fixed seed gives the same text on each run, so figures from different runs can be compared.
// The result has exactly n bytes.
std::string BookText(size_t n)
{
    static const char* words[] = {
        "el", "la", "de", "que", "y", "en", "los", "se", "del", "las", "un", "por", "con", "no", "una", "su",
        "para", "es", "al", "lo", "como", "más", "pero", "sus", "le", "ya", "o", "este", "sí", "porque", "esta",
        "entre", "cuando", "muy", "sin", "sobre", "también", "me", "hasta", "hay", "donde", "quien", "desde",
        "todo", "nos", "durante", "todos", "uno", "les", "ni", "contra", "otros", "ese", "eso", "ante", "ellos",
        "libro", "capítulo", "página", "historia", "tiempo", "mundo", "casa", "noche", "camino", "ciudad",
        "palabras", "silencio", "memoria", "ventana", "entonces", "siempre", "nunca", "después", "mañana",
        "caballero", "señora", "río", "montaña", "recuerdo", "carta", "puerta", "jardín", "invierno", "verano"};
    const size_t count = sizeof words / sizeof *words;
    std::mt19937 rng(2024);
    std::string s;
    // The loop can overshoot n only by one word and its separator, at most 12 bytes here, so the
    // extra 64 avoid a reallocation.
    s.reserve(n + 64);
    bool capital = true;
    while (s.size() < n) {
        // Zipf-like choice: small indexes are much more frequent.
        const double u = std::generate_canonical<double, 32>(rng);
        // Cubing u crowds the draws towards index 0. With the 85 words here, u = 0.5 gives 85 *
        // 0.125 = 10.6, so index 10 ("un"), and u = 0.9 gives only 61 ("mundo").
        size_t w = size_t(double(count) * u * u * u);
        // Keeps the index inside the table even for u = 1.0, where the product would equal count.
        if (w >= count)
            w = count - 1;
        std::string word = words[w];
        if (capital && word[0] >= 'a' && word[0] <= 'z')
            word[0] = char(word[0] - 32);
        capital = false;
        s += word;
        // Of 24 equally likely values, 1 ends a paragraph, 2 end a sentence, 2 add a comma and 19
        // add a plain space.
        const unsigned p = rng() % 24;
        if (p == 0) {
            s += ".\r\n";
            capital = true;
        } else if (p < 3) {
            s += ". ";
            capital = true;
        } else if (p < 5) {
            s += ", ";
        } else {
            s += ' ';
        }
    }
    // Cuts the overshoot at a byte count, so the text may end inside a word or a UTF-8 character.
    s.resize(n);
    return s;
}

// Keeps the shortest round, since other load on the machine can only lengthen one. Whatever f does
// is timed, including any resetting of streams.
template <class F>
double BestSeconds(int rounds, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        f();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

// Callers pass the uncompressed size in both directions, so compression and decompression figures
// compare directly: 32,000,000 bytes in 0.5 s give 64.
double MBps(size_t bytes, double seconds)
{
    return double(bytes) / 1e6 / seconds;
}

void Figure(const char* name, double value)
{
    std::printf("%-32s %10.1f\n", name, value);
    std::fflush(stdout);
}

// One complete pass with its own streams and codec object; timed from outside, it therefore
// includes their setup and the handing over of the result.
std::string Lzrw(const std::string& input, bool compress, TCompressMode mode)
{
    TMemoryStream in(input);
    TMemoryStream out;
    Tlzrw1 z;
    z.SetUseStream(true);
    z.SetCompressMode(mode);
    z.InputStream = &in;
    z.OutputStream = &out;
    if (compress)
        z.Compress();
    else
        z.Decompress();
    return out.TakeBytes();
}

bool HaveGzip()
{
    return std::system("gzip --version > /dev/null 2>&1") == 0;
}

// The time covers starting the shell and the program as well as the work itself, which weighs more
// on small inputs.
double TimeCommand(const std::string& command, int rounds)
{
    return BestSeconds(rounds, [&] {
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "failed: %s\n", command.c_str());
    });
}

} // namespace

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? size_t(std::atol(argv[1])) : 32;
    const size_t size = megabytes * 1000000;
    const std::string text = BookText(size);
    const int rounds = 3;

    // LZRW1-KH (timed on memory streams already filled).
    std::string packed;
    double lzrwCompress = 0, lzrwDecompress = 0;
    {
        TMemoryStream in(text);
        TMemoryStream out;
        Tlzrw1 z;
        z.SetUseStream(true);
        z.SetCompressMode(TCompressMode::Fast);
        z.InputStream = &in;
        z.OutputStream = &out;
        const double s = BestSeconds(rounds, [&] {
            // The previous round left the input at its end and its result in the output. Without
            // both resets a later round would not repeat the same work.
            in.SetPosition(0);
            out.Clear();
            z.Compress();
        });
        packed = out.Bytes();
        lzrwCompress = MBps(size, s);
        Figure("lzrw1kh_compress_MBps", lzrwCompress);
    }
    {
        TMemoryStream in(packed);
        TMemoryStream out;
        // Sizing the output beforehand keeps its growth out of the timing; the rounds then rewind
        // and overwrite it instead of clearing it.
        out.SetSize(int64_t(size));
        Tlzrw1 z;
        z.SetUseStream(true);
        z.InputStream = &in;
        z.OutputStream = &out;
        const double s = BestSeconds(rounds, [&] {
            in.SetPosition(0);
            out.SetPosition(0);
            z.Decompress();
        });
        if (out.Bytes() != text)
            std::fprintf(stderr, "LZRW1-KH round trip failed\n");
        lzrwDecompress = MBps(size, s);
        Figure("lzrw1kh_decompress_MBps", lzrwDecompress);
        Figure("lzrw1kh_ratio_percent", 100.0 * double(packed.size()) / double(size));
    }

    // LZHUF is much slower: a sixteenth of the data.
    {
        const std::string part = text.substr(0, size / 16);
        std::string coded;
        const double sc = BestSeconds(1, [&] { coded = Lzrw(part, true, TCompressMode::Good); });
        Figure("lzhuf_compress_MBps", MBps(part.size(), sc));
        std::string back;
        const double sd = BestSeconds(1, [&] { back = Lzrw(coded, false, TCompressMode::Good); });
        if (back != part)
            std::fprintf(stderr, "LZHUF round trip failed\n");
        Figure("lzhuf_decompress_MBps", MBps(part.size(), sd));
        Figure("lzhuf_ratio_percent", 100.0 * double(coded.size()) / double(part.size()));
    }

    // Blowfish ECB with a 16-character key, in place.
    {
        std::string buffer = text;
        // Blowfish works on 8-byte blocks. A whole number of megabytes is already a multiple of 8,
        // so this drops nothing at present.
        buffer.resize(buffer.size() / 8 * 8);
        TBlowFish bf;
        bf.InputType = TSourceType::SourceByteArray;
        // Input and output share this buffer, so each round enciphers the result of the one
        // before. Resizing the buffer after this point could leave both pointers dangling.
        bf.InputArray = reinterpret_cast<const uint8_t*>(buffer.data());
        bf.OutputArray = reinterpret_cast<uint8_t*>(buffer.data());
        bf.InputLength = int(buffer.size());
        bf.CipherMode = TCipherMode::ECBMode;
        bf.SetKey("contraseña582093");
        const double s = BestSeconds(rounds, [&] { bf.Encipher(false); });
        Figure("blowfish_ecb_MBps", MBps(buffer.size(), s));
    }

    // gzip on the same data, from a file in the page cache to /dev/null.
    if (HaveGzip()) {
        // A writable array, because mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/tome_codecs_bench_XXXXXX";
        if (mkdtemp(dir)) {
            const std::string file = std::string(dir) + "/book.txt";
            if (FILE* f = std::fopen(file.c_str(), "wb")) {
                std::fwrite(text.data(), 1, text.size(), f);
                // Closing flushes the data, so gzip reads the whole file.
                std::fclose(f);
            }
            const double gc = TimeCommand("gzip -1 -c '" + file + "' > /dev/null", rounds);
            // Made outside the timing, only as input for the decompression command.
            std::system(("gzip -1 -c '" + file + "' > '" + file + ".gz'").c_str());
            const double gd = TimeCommand("gzip -dc '" + file + ".gz' > /dev/null", rounds);
            Figure("gzip1_compress_MBps", MBps(size, gc));
            Figure("gzip_decompress_MBps", MBps(size, gd));
            // Above 1 means LZRW1-KH is faster: 300 MB/s against 100 MB/s prints 3.0.
            Figure("lzrw1kh_compress_vs_gzip1_x", lzrwCompress / MBps(size, gc));
            Figure("lzrw1kh_decompress_vs_gzip_x", lzrwDecompress / MBps(size, gd));
            // Both files go first because rmdir removes only an empty folder.
            std::remove((file + ".gz").c_str());
            std::remove(file.c_str());
            rmdir(dir);
        }
    } else {
        std::printf("gzip not installed: no comparison\n");
    }
    return 0;
}
