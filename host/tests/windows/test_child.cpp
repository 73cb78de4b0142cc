// The child the Windows process runner's tests start. Its first argument says what it does:
//   lines             two lines and an unfinished one on stdout, one on stderr, exit code 7
//   env NAME          the variable's value, or "<unset>"
//   args ...          each argument as the C runtime's parser read it, one per line
//   stdin             "open" once its input has not ended while it ran, then waits for it to end
//   sleep             prints "ready" and waits until it is ended
//   spawn-grandchild  starts "sleep" as its own child, prints that child's process id, waits
//   host              starts "sleep" through the host's runner, prints its process id, waits
//   signal NAME WORD  sets the named event NAME if its second argument is WORD (as an installer
//                     started detached, with no output to print to, tells it was run)

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_child_process_runner.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring own_path()
{
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return std::wstring(path, length);
}

void print_line(FILE* stream, const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    std::fprintf(stream, "%s\n", narrow.c_str());
    std::fflush(stream);
}

[[noreturn]] void wait_forever()
{
    for (;;)
        Sleep(INFINITE);
}

}

int main()
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring mode = count > 1 ? argv[1] : L"";

    if (mode == L"lines") {
        // Binary mode: the bytes as written, "\r\n" included, without a second "\r" added.
        _setmode(_fileno(stdout), _O_BINARY);
        std::fputs("out 1\nout 2\r\npartial", stdout);
        std::fputs("err 1\n", stderr);
        return 7;
    }
    if (mode == L"env" && count > 2) {
        wchar_t value[4096];
        DWORD length = GetEnvironmentVariableW(argv[2], value, static_cast<DWORD>(std::size(value)));
        print_line(stdout, length ? std::wstring(value, length) : L"<unset>");
        return 0;
    }
    if (mode == L"args") {
        for (int i = 2; i < count; ++i)
            print_line(stdout, std::wstring(L"[") + argv[i] + L"]");
        return 0;
    }
    if (mode == L"stdin") {
        // A pipe with no data yet and a writer still holding it answers 0 bytes available; a
        // closed one fails.
        DWORD available = 0;
        if (PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr))
            print_line(stdout, L"open");
        char buffer[64];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        }
        return 0;
    }
    if (mode == L"signal" && count > 3) {
        if (std::wstring(argv[3]) != L"word with blanks")
            return 4;
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (!event || !SetEvent(event))
            return 5;
        return 0;
    }
    if (mode == L"sleep") {
        print_line(stdout, L"ready");
        wait_forever();
    }
    if (mode == L"spawn-grandchild") {
        std::wstring command_line = L"\"" + own_path() + L"\" sleep";
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION created {};
        if (!CreateProcessW(own_path().c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                &startup, &created))
            return 2;
        print_line(stdout, std::to_wstring(created.dwProcessId));
        wait_forever();
    }
    if (mode == L"host") {
        quorix::WindowsChildProcessRunner runner;
        std::wstring self = own_path();
        auto child = runner.spawn(quorix::SpawnOptions {
            .program = quorix::to_utf8(self),
            .arguments = { "sleep" },
        });
        if (!child)
            return 2;
        print_line(stdout, std::to_wstring((*child)->pid()));
        wait_forever();
    }
    return 3;
}
