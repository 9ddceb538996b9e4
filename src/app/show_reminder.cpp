/*
 * Shows a reminder on the desktop: the notification is started before the browser page opens.
 */
#include "app/show_reminder.h"

#include "desktop/launchers.h"
#include "model/page_address.h"

namespace tallywren {

void showReminder(std::uint16_t port, const Reminder& reminder) {
  notify(reminder.title, reminder.body);
  (void)openBrowser(uiURL(port, reminder.mode));
}

}  // namespace tallywren
