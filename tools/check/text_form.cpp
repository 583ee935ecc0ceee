#include "text_form.h"

namespace {

const char HexDigits[] = "0123456789ABCDEF";

bool IsNotPrintable(unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }

void AppendHex(std::string& out, unsigned char byte) {
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

}  // namespace

std::string Quoted(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char byte : bytes) {
        if (byte == '"') {
            out += "\\\"";
        } else if (IsNotPrintable(byte)) {
            out += "\\x";
            AppendHex(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char byte : bytes) {
        if (IsNotPrintable(byte) || byte == '"' || byte == '\\') {
            out += "\\u00";
            AppendHex(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}
