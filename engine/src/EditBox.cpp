/*
 * Text field that takes its content from typeText, which replaces the text at once, or typeKeys,
 * which appends it character by character. Both stop early when canType refuses, and otherwise
 * call the delegate in the order begin, changed, end, return. showBackground picks the patch to
 * attach as a child from the enabled state.
 */
#include "eng/EditBox.h"

#include "eng/Log.h"
#include "eng/NinePatch.h"
#include "eng/Utf8.h"

namespace eng {

EditBox* EditBox::create(const Size& size, NinePatch* normal, NinePatch* pressed, NinePatch* disabled) {
  auto* e = new EditBox();
  e->setAnchorPoint(Point(0.5f, 0.5f));
  assignRetained(e->m_pNormal, normal);
  assignRetained(e->m_pPressed, pressed);
  assignRetained(e->m_pDisabled, disabled);
  // Must follow the three assignments, because setContentSize passes the size on to the patches.
  e->setContentSize(size);
  e->showBackground();
  e->autorelease();
  return e;
}

EditBox::~EditBox() {
  for (NinePatch* n : {m_pNormal, m_pPressed, m_pDisabled}) {
    if (n) n->release();
  }
}

void EditBox::setContentSize(const Size& s) {
  Node::setContentSize(s);
  for (NinePatch* n : {m_pNormal, m_pPressed, m_pDisabled}) {
    if (!n) continue;
    n->setPreferredSize(s);
    n->setAnchorPoint(Point(0, 0));
    n->setPosition(0, 0);
  }
}

void EditBox::showBackground() {
  // Without a disabled patch, a disabled box keeps its normal look.
  NinePatch* want = (!m_bEnabled && m_pDisabled) ? m_pDisabled : m_pNormal;
  if (want == m_pBackground) return;
  if (m_pBackground && m_pBackground->getParent() == this) removeChild(m_pBackground, false);
  m_pBackground = nullptr;
  // A patch that already hangs under another node is not taken from it; m_pBackground stays null,
  // so a later call tries again.
  if (want && !want->getParent()) {
    addChild(want, -1);
    m_pBackground = want;
  }
}

void EditBox::setEnabled(bool on) {
  m_bEnabled = on;
  showBackground();
}

std::string EditBox::displayText() const {
  if (m_strText.empty()) return m_strPlaceholder;
  // One star per character, not per byte: a two-byte "é" shows as a single star.
  if (m_inputFlag == EditBoxInputFlag::Password) return std::string(utf8::charCount(m_strText), '*');
  return m_strText;
}

bool EditBox::canType() const {
  if (m_bEnabled && isRunning() && isVisibleInTree()) return true;
  log("EditBox: typing refused (%s)", !m_bEnabled ? "disabled" : !isRunning() ? "not running" : "hidden");
  return false;
}

bool EditBox::typeText(const std::string& text) {
  if (!canType()) return false;
  // A delegate callback may drop the last outside reference; the guard keeps the box alive until
  // the end.
  RefGuard hold(this);
  // Read once, so the whole sequence goes to one delegate even if a callback sets another.
  EditBoxDelegate* d = m_pDelegate;
  if (d) d->editBoxEditingDidBegin(this);
  m_strText = m_iMaxLength > 0 ? utf8::prefix(text, static_cast<size_t>(m_iMaxLength)) : text;
  // A copy, so a callback that changes m_strText does not alter the string it was handed.
  std::string now = m_strText;
  if (d) d->editBoxTextChanged(this, now);
  if (d) d->editBoxEditingDidEnd(this);
  if (d) d->editBoxReturn(this);
  return true;
}

bool EditBox::typeKeys(const std::string& text) {
  if (!canType()) return false;
  RefGuard hold(this);
  EditBoxDelegate* d = m_pDelegate;
  if (d) d->editBoxEditingDidBegin(this);
  for (const char* p = text.c_str(); *p;) {
    const char* next = utf8::nextChar(p);
    // Text already in the box counts: with a limit of 5 and 3 characters present, two more are
    // taken. A limit of zero or less means none.
    if (m_iMaxLength > 0 && utf8::charCount(m_strText) >= static_cast<size_t>(m_iMaxLength)) break;
    m_strText.append(p, static_cast<size_t>(next - p));
    std::string now = m_strText;
    if (d) d->editBoxTextChanged(this, now);
    p = next;
  }
  if (d) d->editBoxEditingDidEnd(this);
  if (d) d->editBoxReturn(this);
  return true;
}

}  // namespace eng
