#pragma once
// CAboutDlg: the small modal box with the program's title, version and the recorder model.
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <cstdint>
#include <string>

namespace kavrin {

class ResourceLibrary;

class CAboutDlg : public wxDialog {
 public:
  static constexpr int kTemplateId = 100;
  static constexpr char kVersion[] = "1.0.0";

  CAboutDlg(wxWindow* parent, std::uint16_t language_id, const ResourceLibrary* library = nullptr);

  // The texts of statics 1010 … 1013 for the given strings 240 and 241.
  static std::string TitleLine(const std::string& string240);
  static std::string ModelLine(const std::string& string241);

  wxStaticText *m_title = nullptr, *m_modelCaption = nullptr, *m_model = nullptr,
               *m_extra = nullptr;
  std::uint16_t m_languageId;

 private:
  void FitTexts(wxWindow* ok);
};

}  // namespace kavrin
