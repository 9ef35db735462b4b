// Opens a PDF file with libqpdf and prints the /Count of its document catalogue's page tree
// root: the peer of parch_pagecount in bench_open_document's whole-process comparison, doing
// exactly its work (open the file, read the root's /Count; no walk of the page tree).
//
// Usage: qpdf_pagecount FILE [PASSWORD]
#include <qpdf/QPDF.hh>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qpdf_pagecount FILE [PASSWORD]\n");
        return 2;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(argv[1], argc == 3 ? argv[2] : "");
        std::printf("%d\n", pdf.getRoot().getKey("/Pages").getKey("/Count").getIntValueAsInt());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
