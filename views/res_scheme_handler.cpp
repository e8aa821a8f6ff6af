/*
 * Hands found files to the web view as streams and keeps track of them until they are freed.
 * Either side may delete a file: one deleted by the browser takes itself off the list, while
 * FreeOutstanding cuts the link first and then deletes.
 */
#include "views/res_scheme_handler.h"

#include <wx/filesys.h>
#include <wx/mstream.h>

namespace kavrin {

class ResSchemeHandler::OwnedFile : public wxFSFile {
 public:
  OwnedFile(ResSchemeHandler* owner, wxInputStream* stream, const wxString& uri,
            const wxString& mime)
      : wxFSFile(stream, uri, mime, wxString(), wxDateTime::Now()), owner_(owner) {}
  // Reached with owner_ set only when someone other than the handler deletes the file; the list
  // entry must go then, or FreeOutstanding would delete it twice.
  ~OwnedFile() override {
    if (owner_) owner_->Forget(this);
  }
  void Release() { owner_ = nullptr; }

 private:
  ResSchemeHandler* owner_;
};

ResSchemeHandler::ResSchemeHandler(const wxString& scheme, Files files)
    : wxWebViewHandler(scheme), files_(std::move(files)) {}

ResSchemeHandler::~ResSchemeHandler() { FreeOutstanding(); }

wxFSFile* ResSchemeHandler::Keep(wxInputStream* stream, const wxString& uri,
                                 const std::string& mime) {
  auto* file = new OwnedFile(this, stream, uri, wxString::FromUTF8(mime));
  outstanding_.push_back(file);
  return file;
}

void ResSchemeHandler::Forget(wxFSFile* file) { std::erase(outstanding_, file); }

void ResSchemeHandler::FreeOutstanding() {
  std::vector<wxFSFile*> files;
  // Emptied before the deletes, so the list never holds a freed pointer.
  files.swap(outstanding_);
  for (wxFSFile* f : files) {
    static_cast<OwnedFile*>(f)->Release();
    delete f;
  }
}

wxFSFile* ResSchemeHandler::GetFile(const wxString& uri) {
  // The browser has read every earlier file before it asks for the next one.
  FreeOutstanding();
  std::optional<BrowserFile> file = files_ ? files_(uri.utf8_string()) : std::nullopt;
  if (!file) return nullptr;
  // This stream reads the bytes in place, so they must outlive it; only lasting bytes do.
  if (!file->lasting.empty())
    return Keep(new wxMemoryInputStream(file->lasting.data(), file->lasting.size()), uri,
                file->mime);
  // wxMemoryInputStream over an output stream copies the bytes, so the stream owns them.
  wxMemoryOutputStream out;
  out.Write(file->owned.data(), file->owned.size());
  return Keep(new wxMemoryInputStream(out), uri, file->mime);
}

}  // namespace kavrin
