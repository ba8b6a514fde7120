#include "console/bindings.h"

#include "console/zrconsole.h"
#include "console/keycodes.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

List<KeyBinding*> KeyBindings;

// Until the platform installs its own answers every key is up and the mouse
// buttons are two integers nobody sets.
static int NoKeyDown(int) {
    return 0;
}
static KeyStateQuery platformKeyState = NoKeyDown;
static KeyStateQuery keyStateQuery = NoKeyDown;
static int noButton[2];
static int* mouseLeft = &noButton[0];
static int* mouseRight = &noButton[1];

// Bindings live until they are removed or the program ends.
static struct BindingsOwner {
    ~BindingsOwner() { RemoveAllBindings(); }
} bindingsOwner;

void SetKeyStateQuery(KeyStateQuery query) {
    keyStateQuery = query ? query : platformKeyState;
}

void InstallPlatformInput(KeyStateQuery query, int* left, int* right) {
    bool following = keyStateQuery == platformKeyState;
    platformKeyState = query ? query : NoKeyDown;
    if (following) keyStateQuery = platformKeyState;
    mouseLeft = left ? left : &noButton[0];
    mouseRight = right ? right : &noButton[1];
}

KeyBinding::KeyBinding() {
    KeyBindings.Add(this);
}

KeyBinding::~KeyBinding() {
    if (KeyBindings.Contains(this)) KeyBindings.Remove(this);
}

void RemoveAllBindings() {
    while (KeyBindings.num)
        delete KeyBindings[KeyBindings.num - 1];
}

// ---------------------------------------------------------------------------
// Polling

static bool BindingDown(const KeyBinding* b) {
    if (b->state) return *b->state != 0;
    // The first answer carries the pressed-since-last-query bit; asking again
    // leaves only the held state, so a tap between two frames is not a press.
    keyStateQuery(b->key);
    return (keyStateQuery(b->key) & KEYSTATE_DOWN) != 0;
}

void PollBindings() {
    // Commands may bind and unbind keys, even their own: walk a copy of the
    // list and skip bindings that have gone meanwhile. Each command is copied
    // before it runs, since running it may free the binding.
    std::vector<KeyBinding*> walk(KeyBindings.element, KeyBindings.element + KeyBindings.num);
    char command[BINDING_COMMAND_SIZE];
    for (KeyBinding* b : walk) {
        if (!KeyBindings.Contains(b)) continue;
        if (BindingDown(b)) {
            bool run = b->repeat || !b->held;
            b->held = 1;
            if (run && b->press[0]) { // a release-only binding has nothing to press
                std::memcpy(command, b->press, sizeof command);
                EvaluateCommand(command);
            }
        } else {
            b->held = 0;
            if (b->release[0]) {
                std::memcpy(command, b->release, sizeof command);
                EvaluateCommand(command);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// bind and keysdown

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Resolves a key name to its code and state variable; false when unknown.
static bool ResolveKeyName(const char* name, int* key, int** state) {
    static const struct {
        const char* name;
        int key;
    } named[] = {{"SPACE", VK_SPACE_CODE},
                 {"LEFT", VK_LEFT_CODE},
                 {"UP", VK_UP_CODE},
                 {"RIGHT", VK_RIGHT_CODE},
                 {"DOWN", VK_DOWN_CODE}};
    *state = nullptr;
    if (!strcasecmp(name, "MouseLeft")) {
        *key = 0;
        *state = mouseLeft;
        return true;
    }
    if (!strcasecmp(name, "MouseRight")) {
        *key = 0;
        *state = mouseRight;
        return true;
    }
    for (const auto& n : named)
        if (!strcasecmp(name, n.name)) {
            *key = n.key;
            return true;
        }
    if (name[0] == '\\') {
        int code = 0;
        if (std::sscanf(name + 1, "%d", &code) != 1) code = 0;
        // Codes are 8 bits wide; a larger number names no key.
        if (code < 0 || code > 255) return false;
        *key = code;
        return true;
    }
    if (name[0] && !name[1]) {
        *key = (unsigned char)std::toupper((unsigned char)name[0]);
        return true;
    }
    return false;
}

void BindingKeyName(const KeyBinding* b, char* name, int size) {
    static const struct {
        int key;
        const char* name;
    } named[] = {{VK_SPACE_CODE, "SPACE"},
                 {VK_LEFT_CODE, "LEFT"},
                 {VK_UP_CODE, "UP"},
                 {VK_RIGHT_CODE, "RIGHT"},
                 {VK_DOWN_CODE, "DOWN"}};
    if (b->state) {
        std::snprintf(name, (size_t)size, "%s", b->state == mouseLeft ? "MouseLeft" : "MouseRight");
        return;
    }
    for (const auto& n : named)
        if (b->key == n.key) {
            std::snprintf(name, (size_t)size, "%s", n.name);
            return;
        }
    // Letters and digits by themselves; any other character could mean
    // something to the console line (a quote, a bracket, =), so by number.
    if ((b->key >= 'A' && b->key <= 'Z') || (b->key >= '0' && b->key <= '9'))
        std::snprintf(name, (size_t)size, "%c", b->key);
    else
        std::snprintf(name, (size_t)size, "\\%d", b->key);
}

static KeyBinding* FindBinding(int key, const int* state) {
    for (int i = 0; i < KeyBindings.num; i++) {
        KeyBinding* b = KeyBindings[i];
        if (state ? b->state == state : (!b->state && b->key == key)) return b;
    }
    return nullptr;
}

static const char* ListBindings() {
    FormatReturnValue("%d bindings: ", KeyBindings.num);
    size_t len = std::strlen(returnvalue);
    for (int i = 0; i < KeyBindings.num; i++) {
        const KeyBinding* b = KeyBindings[i];
        char item[32];
        // Code 0 would print a terminator as its character and control codes
        // would garble the line: the mouse buttons show their names, other
        // unprintable codes the \number form that binds them.
        if (b->state)
            std::snprintf(item, sizeof item, " %s(%d)",
                          b->state == mouseLeft ? "MouseLeft" : "MouseRight", b->key);
        else if (b->key < 32 || b->key > 126)
            std::snprintf(item, sizeof item, " \\%d(%d)", b->key, b->key);
        else
            std::snprintf(item, sizeof item, " %c(%d)", b->key, b->key);
        size_t n = std::strlen(item);
        if (len + n >= CONSOLE_RESULT_LIMIT) break;
        std::memcpy(returnvalue + len, item, n + 1);
        len += n;
    }
    return returnvalue;
}

static const char* Bind(const char* param) {
    if (!param) param = "";
    while (IsBlank(*param))
        param++;
    if (!*param) return ListBindings();

    char name[64];
    size_t n = 0;
    while (param[n] && !IsBlank(param[n]))
        n++;
    if (n >= sizeof name) return "sorry, only basic alpha chars at this time";
    std::memcpy(name, param, n);
    name[n] = 0;
    const char* command = param + n;
    while (IsBlank(*command))
        command++;

    int key = 0;
    int* state = nullptr;
    if (!ResolveKeyName(name, &key, &state)) return "sorry, only basic alpha chars at this time";
    if (!name[1]) name[0] = (char)std::toupper((unsigned char)name[0]);

    KeyBinding* b = FindBinding(key, state);
    if (!*command) {
        if (!b) {
            FormatReturnValue("%s has no binding", name);
        } else {
            FormatReturnValue("%s bound to %s (%s)", name, b->press, b->repeat ? "repeat" : "once");
        }
        return returnvalue;
    }

    bool plus = false, minus = false;
    if (*command == '+') {
        plus = true;
        command++;
    }
    if (*command == '-') {
        minus = true;
        command++;
    }

    // Removal: the first word of the command is 0 or NULL.
    const char* word = command;
    while (IsBlank(*word))
        word++;
    size_t wl = 0;
    while (word[wl] && !IsBlank(word[wl]))
        wl++;
    if ((wl == 1 && word[0] == '0') || (wl == 4 && !strncasecmp(word, "NULL", 4))) {
        if (!b) {
            FormatReturnValue("%s didn't have a binding anyway", name);
        } else {
            FormatReturnValue("%s no longer bound to %s", name, b->press);
            delete b;
        }
        return returnvalue;
    }

    if (std::strlen(command) >= BINDING_COMMAND_SIZE) {
        FormatReturnValue("%s binding refused: the command is longer than %d characters", name,
                          BINDING_COMMAND_SIZE - 1);
        return returnvalue;
    }

    const char* verb = b ? "changing" : "adding";
    if (!b) {
        b = new KeyBinding;
        b->key = (unsigned char)key;
        b->state = state;
    }
    if (minus) {
        std::strcpy(b->release, command);
    } else {
        std::strcpy(b->press, command);
        b->release[0] = 0;
        b->repeat = plus ? 1 : 0;
    }
    FormatReturnValue("%s binding for %s \"%s\" %s", verb, name, command,
                      (plus || minus) ? "repeat" : "once");
    return returnvalue;
}

static const char* KeysDown(const char*) {
    static char buf[CONSOLE_RESULT_SIZE];
    size_t len = 0;
    buf[0] = 0;
    for (int code = 0; code < KEYSDOWN_CODES; code++) {
        if (!keyStateQuery(code)) continue;
        char item[16];
        // Code 0 as a character would end the text here.
        int n = std::snprintf(item, sizeof item, "%d(%c) ", code, code ? code : ' ');
        // Cut at the result limit rather than overrun it.
        if (len + (size_t)n >= CONSOLE_RESULT_LIMIT) break;
        std::memcpy(buf + len, item, (size_t)n + 1);
        len += (size_t)n;
    }
    return buf;
}

static ConsoleFunc cf_bind("bind", Bind);
static ConsoleFunc cf_keysdown("keysdown", KeysDown);
