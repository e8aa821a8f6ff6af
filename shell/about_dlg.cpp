/*
 * Builds the box in code from dialog-unit coordinates. The constructor loads two strings, shapes
 * them with TitleLine and ModelLine, creates the statics and the OK button, and then lets FitTexts
 * make room for long texts. Centring on the parent comes last because FitTexts may widen the box.
 */
#include "shell/about_dlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>

#include <algorithm>

#include "library/string_ids.h"
#include "shell/program_resources.h"
#include "shell/shell_shared.h"
#include "shell/shell_texts.h"
#include "skin/resource_library.h"

namespace kavrin {

// "Player" gives "Player :  V1.0.0"; an empty string leaves just " :  V1.0.0".
std::string CAboutDlg::TitleLine(const std::string& string240) {
  return string240 + " :  V" + kVersion;
}

std::string CAboutDlg::ModelLine(const std::string& string241) { return string241 + " :"; }

CAboutDlg::CAboutDlg(wxWindow* parent, std::uint16_t language_id, const ResourceLibrary* library)
    : m_languageId(language_id) {
  // The shared library may be null as well; `load` then returns empty strings and the box still
  // opens.
  if (!library) library = shell_shared.resource_library;
  Create(parent, kTemplateId, wxString::FromUTF8("Kavrin 정보"), wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE);
  // Set before the first conversion, since dialog units are measured with the dialog's current
  // font.
  SetFont(wxFont(wxFontInfo(9)));
  // Dialog units of the template, so the box keeps its proportions with the font.
  auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
  auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
  SetClientSize(size(180, 80));
  const wxIconBundle icons = ProgramIcons(IDR_MAINFRAME);
  const wxIcon icon = icons.GetIcon(32, wxIconBundle::FALLBACK_NEAREST_LARGER);
  if (icon.IsOk()) new wxStaticBitmap(this, wxID_ANY, icon, at(14, 14));
  auto load = [&](int id) {
    return library ? library->LoadString(id, language_id) : std::string();
  };
  m_title = new wxStaticText(this, 1010, wxString::FromUTF8(TitleLine(load(IDS_ABOUT_TITLE))),
                             at(50, 12), size(114, 8));
  m_modelCaption = new wxStaticText(
      this, 1011, wxString::FromUTF8(ModelLine(load(IDS_ABOUT_MODEL))), at(50, 24), size(50, 8));
  m_model = new wxStaticText(this, 1012, "QX410", at(90, 24), size(80, 8));
  m_extra = new wxStaticText(this, 1013, "", at(90, 36), size(80, 8));
  auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8("확인"), at(120, 60), size(50, 14));
  ok->SetDefault();
  FitTexts(ok);
  CentreOnParent();
}

// The template's places hold the Korean texts; longer ones (English "Recorder model",
// Russian "Модель видеорегистратора") widen their static, push the model to the right and
// widen the box, so that nothing is cut.
void CAboutDlg::FitTexts(wxWindow* ok) {
  const int gap = ConvertDialogToPixels(wxSize(4, 0)).x;
  const int margin = ConvertDialogToPixels(wxSize(10, 0)).x;
  auto widen = [](wxStaticText* text) {
    const int wanted = text->GetBestSize().x;
    if (wanted > text->GetSize().x) text->SetSize(wanted, text->GetSize().y);
  };
  widen(m_title);
  widen(m_modelCaption);
  // A caption at x 100 that grew to 120 pixels has its right edge at 219; with a gap of 8 the
  // model must start at 227, so from 180 it shifts by 47. The max keeps the shift from going
  // negative.
  const int model_x =
      std::max(m_model->GetPosition().x, m_modelCaption->GetRect().GetRight() + gap);
  const int shift = model_x - m_model->GetPosition().x;
  for (wxStaticText* text : {m_model, m_extra}) text->Move(text->GetPosition() + wxPoint(shift, 0));
  widen(m_model);
  int right = 0;
  for (wxWindow* w : {static_cast<wxWindow*>(m_title), static_cast<wxWindow*>(m_model),
                      static_cast<wxWindow*>(m_extra)})
    right = std::max(right, w->GetRect().GetRight() + 1);
  const wxSize client = GetClientSize();
  if (right + margin > client.x) {
    // The button moves by the same amount as the right edge, so its distance from that edge stays.
    const int grow = right + margin - client.x;
    SetClientSize(client.x + grow, client.y);
    ok->Move(ok->GetPosition() + wxPoint(grow, 0));
  }
}

}  // namespace kavrin
