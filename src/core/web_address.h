#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The address of a device's web page from its text, scheme "://" host ":" port, as the device
// records write it. The address is rebuilt from those three parts and nothing else: the scheme
// http or https, a plain host (an IPv4 address, an IPv6 address in brackets, or a host name)
// and a port of 1 to 65535 or none. Text that does not fall apart into exactly these parts
// gives nothing: a port such as "80@other.example/login" must never send the browser to
// another host.
std::optional<QUrl> deviceWebPageUrl(const QString& text);
