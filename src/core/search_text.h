#pragma once

#include <QString>
#include <QStringView>

// A text reduced to what a search compares: letters without their accents and other marks ("ç"
// is "c", "Ã" is "a"), compatibility forms spelled out (ligatures, full-width letters), every
// case folded, so that "camara" finds "Câmara Fria". Both tabs search by this one key.
QString searchKey(QStringView text);
