#pragma once

#include <QString>
#include <QStringView>

// A text reduced to what a search compares: letters without their accents ("ç" is "c", "Ã" is
// "a"), every case folded, so that "camara" finds "Câmara Fria".
QString searchKey(QStringView text);
