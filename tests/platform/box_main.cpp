// Shows one message box on the backend the environment chooses and prints the
// answer: box_show BUTTONS ICON CAPTION TEXT, texts in UTF-8, BUTTONS ok, retry
// or yesno, ICON none, error, warning, information or question.
#include "platform/program.h"
#include "platform/services.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return plat::runProgram(argc, argv, [](const char*) {
        const std::vector<std::string> arguments = plat::process().arguments();
        // The program name is not among these arguments, so a full call has exactly four and
        // BUTTONS is arguments[0]. A wrong count returns 2 before a box opens.
        if (arguments.size() != 4) {
            std::fprintf(stderr, "usage: box_show ok|retry|yesno none|error|warning|information|question CAPTION TEXT\n");
            return 2;
        }
        // An unknown word is not refused: anything but retry or yesno, a misspelling included,
        // gives the single Ok button.
        const plat::Buttons buttons = arguments[0] == "retry"   ? plat::Buttons::RetryCancel
                                      : arguments[0] == "yesno" ? plat::Buttons::YesNo
                                                                : plat::Buttons::Ok;
        const std::string& icon = arguments[1];
        const plat::BoxIcon boxIcon = icon == "error"         ? plat::BoxIcon::Error
                                      : icon == "warning"     ? plat::BoxIcon::Warning
                                      : icon == "information" ? plat::BoxIcon::Information
                                      : icon == "question"    ? plat::BoxIcon::Question
                                                              : plat::BoxIcon::None;
        // messageBox takes the text before the caption, the reverse of the command line, and both
        // go from UTF-8 to code page 1251 first.
        const plat::Answer answer = plat::dialogs().messageBox(plat::utf8ToCp1251(arguments[3]),
                                                               plat::utf8ToCp1251(arguments[2]), buttons, boxIcon,
                                                               false);
        // The answer's numeric value is the index, so this order has to follow the enumerators of
        // plat::Answer.
        static const char* const names[] = {"Ok", "Retry", "Cancel", "Yes", "No"};
        std::printf("%s\n", names[static_cast<int>(answer)]);
        return 0;
    });
}
