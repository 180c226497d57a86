/*
 * Maps model identifiers to display names and groups them into filter categories. Both lookups
 * read one table by position, subtracting 1 from the identifier, so inserting or reordering a name
 * shifts the meaning of the identifiers after it. New names belong at the end, together with a
 * higher kModelCount.
 */
#include "domain/entities/model_catalogue.h"

#include <array>

using namespace Qt::StringLiterals;

namespace ModelCatalogue {
namespace {

// Display names by identifier: entry i is the model whose identifier is i + 1.
const std::array<QString, kModelCount> kNames = {
    u"PoELink Panel 8"_s,
    u"RackFlow PDU 8"_s,
    u"PoELink Panel 16"_s,
    u"PowerCore 12V 2A"_s,
    u"SenseNode Temperatura"_s,
    u"SenseNode Umidade"_s,
    u"PowerCore 24V 2A"_s,
    u"SenseNode Porta"_s,
    u"SenseNode TH Duo"_s,
    u"PowerCore 48V 1A"_s,
    u"RackFlow PDU 12"_s,
    u"PoELink Panel 24"_s,
    u"SenseNode Fumaça"_s,
    u"SenseNode Alagamento"_s,
    u"SenseNode Corrente AC"_s,
    u"RackFlow PDU 16"_s,
    u"RackFlow PDU 20"_s,
    u"PoELink Panel 48"_s,
    u"PowerCore 12V 5A"_s,
    u"PowerCore 12V 10A"_s,
    u"SenseNode Tensão DC"_s,
    u"SenseNode Energia"_s,
    u"SenseNode Movimento"_s,
    u"SolarTrack PWM 10A"_s,
    u"PoELink Gigabit 8"_s,
    u"PoELink Panel 8 Plus"_s,
    u"PoELink Panel 16 Plus"_s,
    u"SenseNode Luminosidade"_s,
    u"PoELink Gigabit 16"_s,
    u"GuardLine 5T"_s,
    u"SolarTrack PWM 20A"_s,
    u"PowerCore 24V 5A"_s,
    u"VoltaWave 600"_s,
    u"RackFlow PDU 8 Medida"_s,
    u"SenseNode Hub 4"_s,
    u"SolarTrack PWM 30A"_s,
    u"SolarTrack MPPT 20A"_s,
    u"GuardLine 8T"_s,
    u"LinkBridge GX1"_s,
    u"PowerCore 48V 2A"_s,
    u"PowerCore 48V 5A"_s,
    u"PowerCore 24V 10A"_s,
    u"SenseNode Vibração"_s,
    u"SolarTrack MPPT 40A"_s,
    u"SolarTrack MPPT 60A"_s,
    u"GuardLine 10T"_s,
    u"GuardLine 12T Rack"_s,
    u"RackFlow PDU 4"_s,
    u"RackFlow PDU 24"_s,
    u"SolarTrack MPPT 80A"_s,
    u"VoltaWave 1000"_s,
    u"VoltaWave 1500"_s,
    u"RackFlow PDU 8 Comutada"_s,
    u"VoltaWave 3000"_s,
    u"VoltaWave 5000 Híbrido"_s,
    u"PowerCore 12V 20A"_s,
    u"PowerCore 24V 20A"_s,
    u"PowerCore 48V 10A"_s,
    u"GuardLine 3T"_s,
    u"SenseNode Pressão"_s,
    u"SenseNode Qualidade do Ar"_s,
    u"SenseNode Nível"_s,
    u"SenseNode Bateria"_s,
    u"SenseNode Rede Elétrica"_s,
    u"RackFlow PDU 12 Comutada"_s,
    u"RackFlow PDU 16 Comutada"_s,
    u"PowerCore Rack 1U"_s,
    u"PowerCore Rack 2U"_s,
};

// Looks up the names while the category is built, so memberNames[i] belongs to memberIds[i]. The
// identifiers keep the order given: 59 and 30 yield "GuardLine 3T" and then "GuardLine 5T".
Category makeCategory(QString name, QList<int> ids) {
    Category category{std::move(name), std::move(ids), {}};
    // Reads the category's own list because the parameter has been moved from. An identifier
    // outside 1 to kModelCount makes at() throw std::out_of_range; 0 does so too, as -1 converts
    // to a huge index.
    for (int id : category.memberIds)
        category.memberNames.append(kNames.at(static_cast<std::size_t>(id - 1)));
    return category;
}

} // namespace

std::optional<QString> displayName(QStringView id) {
    // Identifiers are "1" to "68" with no leading zero; anything else is not in the catalogue.
    if (id.isEmpty() || id.size() > 2 || id.front() == u'0')
        return std::nullopt;
    int number = 0;
    // Digits are checked one by one because callers may pass any text. Device::nomeModelo passes
    // only the digits of its field, and falls back to the raw text when nothing is found here.
    for (QChar c : id) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    // Two digits can still say 69 to 99, which lie past the table. "7" passes and reads entry 6,
    // "PowerCore 24V 2A".
    if (number < 1 || number > kModelCount)
        return std::nullopt;
    return kNames.at(static_cast<std::size_t>(number - 1));
}

const QList<Category>& categories() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls do no lookups.
    static const QList<Category> table = {
        makeCategory(u"Controladores de Carga"_s, {24, 31, 36, 37, 44, 45, 50}),
        makeCategory(u"Inversores"_s, {33, 51, 52, 54, 55}),
        makeCategory(u"Filtros de Linha"_s, {59, 30, 38, 46, 47}),
        makeCategory(u"PDUs"_s, {48, 34, 53, 65, 66, 11, 2, 16, 17, 49}),
        makeCategory(u"Patch Panel PoE"_s, {1, 26, 27, 25, 29, 3, 12, 18}),
        makeCategory(u"Sensores e Monitoramento"_s,
                     {35, 22, 9, 15, 14, 13, 60, 62, 8, 21, 23, 63, 64, 61, 5, 6, 28, 43}),
        makeCategory(u"Fontes de Alimentação"_s, {4, 19, 20, 40, 41, 56, 57, 58, 32, 42, 7, 10, 67, 68}),
    };
    return table;
}

} // namespace ModelCatalogue
