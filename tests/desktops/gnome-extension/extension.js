// Test only: unsafe mode opens org.gnome.Shell.Eval and the screenshot service to any caller.
function init() {}

function enable() {
    global.context.unsafe_mode = true;
}

function disable() {
    global.context.unsafe_mode = false;
}
