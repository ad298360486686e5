/*
 * Holds the program's Finnish user texts in a fixed table and finds them by a short key.
 * GetMessageText walks the table from the top and returns a copy of the text, so callers share no
 * state and need no set-up. The table's size is written out: a new entry needs the count raised or
 * the code does not compile, and a removed one needs it lowered or a blank entry is left at the
 * end.
 */
#include "Message.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Some texts end in a blank so that a number or a name can follow.
constexpr std::array<Entry, 46> kMessages{{
    {"ERROR", "Virhe"},
    {"EXIT?", "Suljetaanko"},
    {"CONTINUE?", "Jatketaanko"},
    {"DELETE?", "Poistetaanko tiedot tietokannasta?"},
    {"DELETE_SHORT?", "Poistetaanko?"},
    {"UPDATE?", "Päivitetäänkö muuttuneet tiedot tietokantaan?"},
    {"UPDATE_DLG", "Päivitetäänkö?"},
    {"DELETE_MESSAGE", "Poistetaanko tietue tietokannasta?"},
    {"SAVE?", "Talletetaanko tiedot tietokantaan?"},
    {"SAVE_DLG", "Talletetaanko?"},
    {"OTHER_ERROR", "Odottamaton virhe!"},
    {"INFO", "Ilmoitus"},
    {"NO_USER_RIGHTS", "Sinulla ei ole käyttöoikeuksia toiminnon suorittamiseen. Keskustele asiasta valvomon vastuuhenkilön kanssa!"},
    {"SERVER_ERROR", "Serveriin ei saatu yhteyttä, ohjelma lopetetaan"},
    {"DB_ERROR", "Tietokantayhteydessä tapahtui virhe"},
    {"DELETEGROUP_ERROR", "Kyseistä ryhmää ei voida poistaa, koska se on käytössä!"},
    {"POINT_MAX_ERROR", "Valitulle keräystavalle ei voida määritellä enää uusia pisteitä. Maksimipisteet eri keräystavoille on: "},
    {"SPEED_TREND", "Nopea       "},
    {"NORMAL_TREND", "Normaali    "},
    {"RAPORT_TREND", "Hidas       "},
    {"EDIT_DIFFERENCE_ERROR", "Eroalue pitää olla muodossa 0,0 (desimaalit pilkulla erotettuna)!"},
    {"EDIT_DRAWINGFACTOR_ERROR", "Piirtokerroin pitää olla muodossa 1,0 (desimaalit pilkulla erotettuna)!"},
    {"CREATE_DRAWING_GROUP", "Luo mittaukselle piirtoryhmä!"},
    {"END_REAL?", "Reaaliyhteys lopetetaan, kun mittausten talletusasetuksia muutetaan. Haluatko jatkaa?"},
    {"NO_MEAS_SELECTED", "Valitse piirrettävät mittaukset ruksaamalla ne ylläolevasta listasta!"},
    {"DELETE_MEASHISTORY?", "Poistetaanko talletetut mittausarvot tietokannasta?"},
    {"MAX_DRAWING_PENS", "Piirrettäviä kyniä voidaan valita kerralla enintään "},
    {"START_DRAWING", "Aloita piirto"},
    {"END_DRAWING", "Lopeta piirto"},
    {"WAIT_FOR_HIST_MEAS", "Odota hetki, haetaan historiamittauksia mittaukselle "},
    {"WAIT", "Odota hetki..."},
    {"ERROR_GET_DB", "Tietokannasta haku ei onnistunut!"},
    {"ERROR_SAVE_DB", "Tietokantaan talletus epäonnistui!"},
    {"ERROR_SAVE_FILE", "Tiedostoon talletus epäonnistui!"},
    {"ERROR_PRINT", "Tulostus epäonnistui!"},
    {"ERROR_CLIPBOARD", "Leikepöydälle kopioiminen epäonnistui!"},
    {"MAX_DRAWGROUPS", "Mittauspisteelle voidaan määritellä piirtoryhmiä enintään"},
    {"ALL", "Kaikki"},
    {"MEASTREND_NOT_EXISTS", "Kyseistä mittausta ei ole määritelty trendeihin, määrittele se nyt täyttämällä seuraavat tiedot"},
    {"SELECT_DRAWGROUP", "Valitse piirtoryhmä"},
    {"INFO_SPEED_TRENDS", "Nopea trendi estää väylämittausten ja hälytysten siirron. Se myös estää väylällä välitettävän Hätä-Seis-kytkimen toiminnan.Tämän vuoksi nopean trendin piste sallitaan olla aktiivisena vain 10 minuuttia kerrallaan. Tämän jälkeen piste palutetaan automaattisesti hitaammalle keräysasetukselle. NOPEAN TRENDIN VALITSET OMALLA VASTUULLA. HALUATKO JATKAA?"},
    {"SPEED_CHANGED_TO_NORMAL", "on muutettu nopeasta trendistä hitaalle trenidlle."},
    {"SERVICE_CODE", "Anna huoltokoodi!"},
    {"SERVICE_CODE_ERROR", "Väärä huoltokoodi!"},
    {"MAX_HISTORY_DAYS", "Historiamittauksien ajanjakso on liian pitkä. Historiapäiviä voi olla enintään "},
    {"ERROR_TIME", "Tarkista aika!"},
}};

}  // namespace

// Keys are compared exactly, with case and question mark: "EXIT?" gives "Suljetaanko", while
// "EXIT" or "exit?" finds nothing. The text is returned untrimmed, so "SPEED_TREND" keeps the
// blanks that pad it to the same 12 characters as the other two trend names.
std::string GetMessageText(const std::string& key) {
    // The first match wins, so a second entry with the same key would never be reached.
    for (const Entry& e : kMessages)
        if (e.first == key) return std::string(e.second);
    // An unknown key gives an empty text and no error. A caller that shows the result directly
    // would then show an empty message, so a mistyped key is only noticed on screen.
    return std::string();
}
