#include "core/firewall_rule.h"

#include "build_settings.h"

#include <QStringList>

QString discoveryFirewallRuleName() {
    return QStringLiteral(ZIRA_FIREWALL_RULE_NAME);
}

#if defined(Q_OS_WIN)

// The GUIDs of the firewall's COM classes are defined here, once.
#include <initguid.h>
#include <netfw.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

namespace {

// Releases a COM pointer when it goes out of scope, on every return path.
template <typename T> class ComPointer {
public:
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (_pointer)
            _pointer->Release();
    }
    T** out() { return &_pointer; }
    T* operator->() const { return _pointer; }
    explicit operator bool() const { return _pointer != nullptr; }

private:
    T* _pointer = nullptr;
};

constexpr long kUdp = 17; // NET_FW_IP_PROTOCOL_UDP
constexpr int kDiscoveryPort = 30303;
const QString kDiscoveryPortText = QString::number(kDiscoveryPort);

// Whether the rule's local ports ("30303", "30300-30310", "Any", "80,30303") take the port.
bool coversDiscoveryPort(const QString& ports) {
    for (const QString& part : ports.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (entry.compare(QStringLiteral("Any"), Qt::CaseInsensitive) == 0 || entry == QStringLiteral("*") ||
            entry == kDiscoveryPortText)
            return true;
        const qsizetype dash = entry.indexOf(u'-');
        if (dash > 0) {
            const int first = entry.left(dash).toInt();
            const int last = entry.mid(dash + 1).toInt();
            if (first <= kDiscoveryPort && kDiscoveryPort <= last)
                return true;
        }
    }
    return ports.isEmpty(); // no port given: every port
}

FirewallRuleState askFirewall() {
    ComPointer<INetFwPolicy2> policy;
    if (FAILED(CoCreateInstance(CLSID_NetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwPolicy2,
                                reinterpret_cast<void**>(policy.out()))) ||
        !policy)
        return FirewallRuleState::NotChecked;
    ComPointer<INetFwRules> rules;
    if (FAILED(policy->get_Rules(rules.out())) || !rules)
        return FirewallRuleState::NotChecked;
    const std::wstring name = discoveryFirewallRuleName().toStdWString();
    BSTR ruleName = SysAllocString(name.c_str());
    if (!ruleName)
        return FirewallRuleState::NotChecked;
    ComPointer<INetFwRule> rule;
    const HRESULT found = rules->Item(ruleName, rule.out());
    SysFreeString(ruleName);
    if (found == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return FirewallRuleState::Missing;
    if (FAILED(found) || !rule)
        return FirewallRuleState::NotChecked;

    VARIANT_BOOL enabled = VARIANT_FALSE;
    NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
    NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
    long protocol = 0;
    BSTR ports = nullptr;
    if (FAILED(rule->get_Enabled(&enabled)) || FAILED(rule->get_Direction(&direction)) ||
        FAILED(rule->get_Action(&action)) || FAILED(rule->get_Protocol(&protocol)) ||
        FAILED(rule->get_LocalPorts(&ports)))
        return FirewallRuleState::NotChecked;
    const QString portText = ports ? QString::fromWCharArray(ports, int(SysStringLen(ports))) : QString();
    SysFreeString(ports);
    // Present under our name but not letting replies in (changed by hand or by a policy) is
    // reported as switched off: the user's fix is the same.
    const bool letsRepliesIn = enabled != VARIANT_FALSE && direction == NET_FW_RULE_DIR_IN &&
                               action == NET_FW_ACTION_ALLOW && protocol == kUdp &&
                               coversDiscoveryPort(portText);
    return letsRepliesIn ? FirewallRuleState::Enabled : FirewallRuleState::Disabled;
}

} // namespace

FirewallRuleState discoveryFirewallRuleState() {
    // Qt has set COM up on the GUI thread already (S_FALSE then); on a thread where it has
    // another threading model the call fails harmlessly and the existing set-up is used.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const FirewallRuleState state = askFirewall();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return state;
}

#else

FirewallRuleState discoveryFirewallRuleState() {
    // Linux firewalls (nftables, firewalld, ufw) have no rule of ours to look for.
    return FirewallRuleState::NotChecked;
}

#endif
