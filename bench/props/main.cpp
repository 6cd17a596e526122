// Loads the definitions and values of many properties (the count given, by
// default 40,000) and prints the time each load takes, in milliseconds.
// The values are checked before any time is printed.
#include "foundation/u3propLoader.h"
#include "platform/Streams.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Stream(int pairs, bool definitions)
{
    TMemoryStream s;
    s.WriteInteger(2 * pairs);
    for (int i = 0; i < pairs; ++i) {
        // The values name the properties in another case and order.
        const int n = definitions ? i : pairs - 1 - i;
        s.WriteBytes((definitions ? "Propiedad" : "PROPIEDAD") + std::to_string(n) + "\r\n");
        s.WriteBytes((definitions ? std::string("1") : "valor" + std::to_string(n)) + "\r\n");
    }
    return s.Bytes();
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 40000;
    if (pairs <= 0)
        return 2;
    using clock = std::chrono::steady_clock;
    TMemoryStream defs(Stream(pairs, true));
    TMemoryStream values(Stream(pairs, false));

    TKoPropLoader loader;
    const auto t0 = clock::now();
    loader.LoadDefinitions(defs);
    const auto t1 = clock::now();
    loader.LoadValues(values);
    const auto t2 = clock::now();

    for (int i = 0; i < pairs; i += 97)
        if (loader.Prop(i).Value != "valor" + std::to_string(i)) {
            std::fprintf(stderr, "property %d has the wrong value\n", i);
            return 1;
        }
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%d properties: definitions %.1f ms, values %.1f ms\n", pairs, ms(t1 - t0), ms(t2 - t1));
    return 0;
}
