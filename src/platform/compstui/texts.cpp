// The sheet's own texts in the user's language (the platform's default language setting), with
// English where a language is not among the eleven carried.
#include "sheet.h"

namespace tu::cps {
namespace {

// One row of kTexts: the sheet's strings in one language, found by primary language id.
struct LanguageTexts {
  WORD primary;  // primary language id
  // Indexed by Text, so each row must list its strings in the order given by the comment above
  // kTexts.
  const char16_t* texts[kTextCount];
};

// About, Device Settings, OK, Cancel, Apply, Properties, Options, Undo, About...
constexpr LanguageTexts kTexts[] = {
    {0x09, {u"About", u"Device Settings", u"OK", u"Cancel", u"Apply", u"Properties", u"Options", u"Undo", u"About..."}},
    {0x07, {u"Info", u"Ger\u00e4teeinstellungen", u"OK", u"Abbrechen", u"\u00dcbernehmen", u"Eigenschaften", u"Optionen",
            u"R\u00fcckg\u00e4ngig", u"Info..."}},
    {0x0c, {u"\u00c0 propos", u"Param\u00e8tres du p\u00e9riph\u00e9rique", u"OK", u"Annuler", u"Appliquer",
            u"Propri\u00e9t\u00e9s", u"Options", u"R\u00e9tablir", u"\u00c0 propos..."}},
    {0x10, {u"Informazioni", u"Impostazioni periferica", u"OK", u"Annulla", u"Applica", u"Propriet\u00e0", u"Opzioni",
            u"Ripristina", u"Informazioni..."}},
    {0x06, {u"Om", u"Enhedsindstillinger", u"OK", u"Annuller", u"Anvend", u"Egenskaber", u"Indstillinger", u"Fortryd",
            u"Om..."}},
    {0x0b, {u"Tietoja", u"Laitteen asetukset", u"OK", u"Peruuta", u"K\u00e4yt\u00e4", u"Ominaisuudet", u"Asetukset",
            u"Kumoa", u"Tietoja..."}},
    {0x15, {u"Informacje", u"Ustawienia urz\u0105dzenia", u"OK", u"Anuluj", u"Zastosuj", u"W\u0142a\u015bciwo\u015bci",
            u"Opcje", u"Cofnij", u"Informacje..."}},
    {0x1b, {u"O programe", u"Nastavenia zariadenia", u"OK", u"Zru\u0161i\u0165", u"Pou\u017ei\u0165", u"Vlastnosti",
            u"Mo\u017enosti", u"Sp\u00e4\u0165", u"O programe..."}},
    {0x24, {u"Vizitka", u"Nastavitve naprave", u"V redu", u"Prekli\u010di", u"Uporabi", u"Lastnosti", u"Mo\u017enosti",
            u"Razveljavi", u"Vizitka..."}},
    {0x1a, {u"O programu", u"Postavke ure\u0111aja", u"U redu", u"Odustani", u"Primijeni", u"Svojstva",
            u"Mogu\u0107nosti", u"Poni\u0161ti", u"O programu..."}},
    {0x27, {u"Apie", u"\u012erenginio parametrai", u"Gerai", u"At\u0161aukti", u"Taikyti", u"Ypatyb\u0117s",
            u"Parinktys", u"Anuliuoti", u"Apie..."}},
};

}  // namespace

// Searches kTexts row by row for the user's primary language and returns the string of the first
// row that matches. If no row matches, it returns the string from the first row.
std::u16string LibraryText(Text text) {
  // PRIMARYLANGID drops the sublanguage, so every regional variant of a language gets the same
  // row.
  const WORD primary = PRIMARYLANGID(GetUserDefaultLangID());
  for (const LanguageTexts& l : kTexts)
    if (l.primary == primary) return l.texts[text];
  // No row matched: the first row is the fallback, so it has to stay first in kTexts.
  return kTexts[0].texts[text];
}

// Maps a string resource id to one of the sheet's texts. Only the two ids below are known; for any
// other id it returns false and leaves out unchanged.
bool LibraryString(int id, std::u16string& out) {
  switch (id) {
    case IDS_CPSUI_ABOUT: out = LibraryText(kAbout); return true;
    case IDS_CPSUI_DEVICE: out = LibraryText(kDevice); return true;
  }
  // Any other id: the caller has to find the string elsewhere.
  return false;
}

}  // namespace tu::cps
