# Sourced by the real-window tests and the installed package's window check: what the desktop
# learns about a running Velmora over D-Bus: its tray item (StatusNotifierItem and dbusmenu on the
# session bus) and the name assistive technology gives it (on the accessibility bus). The caller
# sets `limit` (seconds).

bus() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "$@"; }

# The bus name and object path of the dbusmenu that PID exports.
find_tray_menu() {  # PID -> prints "NAME PATH"
  local i name pid path
  for ((i = 0; i < limit * 5; i++)); do
    for name in $(bus --method org.freedesktop.DBus.ListNames | grep -oE "':[0-9]+\.[0-9]+'" | tr -d "'"); do
      pid="$(bus --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -oE '[0-9]+' | tail -1)"
      [ "$pid" = "$1" ] || continue
      path="$(gdbus introspect --session --dest "$name" --object-path / --recurse 2>/dev/null |
        awk '/^ *node .*\/Menu \{/ { print $2; exit }')"
      [ -n "$path" ] && { echo "$name $path"; return 0; }
    done
    sleep 0.2
  done
  return 1
}

# One property of the tray item whose menu is NAME PATH (the item is the menu's parent object),
# as its bare text.
tray_property() {  # NAME MENU_PATH PROPERTY
  gdbus call --session --dest "$1" --object-path "${2%/Menu}" --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem "$3" | sed -E "s/^\(<'(.*)'>,\)$/\1/"
}

# The name of PID's root accessible, as a screen reader lists the application.
accessible_name() {  # PID
  local i address name pid
  address="$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
    sed -E "s/^\('(.*)',\)$/\1/")"
  [ -n "$address" ] || return 1
  for ((i = 0; i < limit * 5; i++)); do
    for name in $(gdbus call --address "$address" --dest org.a11y.atspi.Registry \
      --object-path /org/a11y/atspi/accessible/root --method org.a11y.atspi.Accessible.GetChildren |
      grep -oE "':[0-9]+\.[0-9]+'" | tr -d "'"); do
      pid="$(gdbus call --address "$address" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -oE '[0-9]+' | tail -1)"
      [ "$pid" = "$1" ] || continue
      gdbus call --address "$address" --dest "$name" --object-path /org/a11y/atspi/accessible/root \
        --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name | sed -E "s/^\(<'(.*)'>,\)$/\1/"
      return 0
    done
    sleep 0.2
  done
  return 1
}
