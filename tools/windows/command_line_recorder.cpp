// Stands in for a Windows system program (netsh) while the installer is checked under Wine:
// appends the command line it was started with, as one UTF-8 line, to the file named by the
// ZIRA_RECORDED_COMMANDS variable, and succeeds. The check then reads what the installer asked
// for. Never installed.

#include <cstdio>
#include <string>
#include <windows.h>

int main() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ZIRA_RECORDED_COMMANDS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 3;
    const wchar_t* commandLine = GetCommandLineW();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return 3;
    std::string line(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, line.data(), bytes, nullptr, nullptr);
    line.resize(static_cast<std::size_t>(bytes - 1)); // without the terminating zero
    line += '\n';
    FILE* file = _wfopen(path, L"ab");
    if (!file)
        return 3;
    const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    return std::fclose(file) == 0 && written ? 0 : 3;
}
