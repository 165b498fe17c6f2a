"""The emulators and their configurations, by name."""

import emacs_term_driver
import emacs_vterm_driver
import konsole_driver
import nvim_driver
import screen_driver
import terminals
import tmux_driver
import urxvt_driver
import vim_driver
import vte_driver
import xtermjs_driver

DRIVERS = {
    "xtermjs": xtermjs_driver,
    "vte": vte_driver,
    "screen": screen_driver,
    "tmux": tmux_driver,
    "urxvt": urxvt_driver,
    "nvim": nvim_driver,
    "emacs-term": emacs_term_driver,
    "emacs-vterm": emacs_vterm_driver,
    "vim": vim_driver,
    "konsole": konsole_driver,
}

ALL = [(emulator, configuration)
       for emulator, module in DRIVERS.items()
       for configuration in module.CONFIGURATIONS]


def driver(emulator, configuration):
    """A driver of `emulator` in `configuration`; raises terminals.Skip when
    the emulator is not installed."""
    module = DRIVERS[emulator]
    if configuration not in module.CONFIGURATIONS:
        raise ValueError(f"{emulator} has no configuration {configuration!r}; "
                         f"it has {', '.join(module.CONFIGURATIONS)}")
    return module.Driver(configuration)


def prepare_display(emulator=None):
    """VTE and urxvt need an X display: without one, runs the script again
    under xvfb-run (for every emulator when `emulator` is None)."""
    if emulator in (None, "vte", "urxvt"):
        terminals.run_under_x()


__all__ = ["ALL", "DRIVERS", "driver", "prepare_display", "terminals"]
