#pragma once

#include <memory>
#include <zip.h>

namespace compactacao {

// libzip handles. An archive opened for reading is discarded (nothing to
// write back); one being written is closed explicitly by its owner, which
// is where the writing happens and where errors are reported.
struct LiberaZip {
    void operator()(zip_t* arquivo) const noexcept { zip_discard(arquivo); }
    void operator()(zip_file_t* entrada) const noexcept { zip_fclose(entrada); }
    void operator()(zip_source_t* fonte) const noexcept { zip_source_free(fonte); }
};

using ZipPtr = std::unique_ptr<zip_t, LiberaZip>;
using EntradaZipPtr = std::unique_ptr<zip_file_t, LiberaZip>;
using FonteZipPtr = std::unique_ptr<zip_source_t, LiberaZip>;

// zip_error_t lives on the stack and must be finalised.
class ErroZip {
public:
    ErroZip() { zip_error_init(&FErro); }
    ~ErroZip() { zip_error_fini(&FErro); }
    ErroZip(const ErroZip&) = delete;
    ErroZip& operator=(const ErroZip&) = delete;
    zip_error_t* Ptr() { return &FErro; }
    const char* Texto() { return zip_error_strerror(&FErro); }

private:
    zip_error_t FErro;
};

} // namespace compactacao
