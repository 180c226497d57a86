#pragma once

#include <QString>

// Whether the inbound rule that lets device replies reach the discovery port is in the system's
// firewall, as far as the program can ask.
enum class FirewallRuleState {
    NotChecked, // the firewall cannot be asked here (another system, or it did not answer)
    Missing,
    Disabled, // present, but switched off or not allowing inbound UDP
    Enabled,
};

// The rule the installer makes (ZIRA_FIREWALL_RULE_NAME). On Windows through the Windows
// Firewall API; elsewhere NotChecked. Quick enough to ask from the event loop.
FirewallRuleState discoveryFirewallRuleState();

// The rule's name as the user finds it in the firewall's settings.
QString discoveryFirewallRuleName();
