#pragma once
// Edit boxes over a nine-patch background. Typing is simulated (typeText, typeKeys); text set
// from code fires no delegate hook.
#include <string>

#include "eng/Node.h"

namespace eng {

class EditBox;
class NinePatch;

enum class EditBoxInputFlag { Password = 0, Sensitive = 1, InitialCapsWord = 2, InitialCapsSentence = 3,
                              InitialCapsAll = 4 };
enum class EditBoxInputMode { Any = 0, EmailAddress = 1, Numeric = 2, PhoneNumber = 3, Url = 4, Decimal = 5,
                              SingleLine = 6 };
enum class KeyboardReturnType { Default = 0, Done = 1, Send = 2, Search = 3, Go = 4 };

class EditBoxDelegate {
public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox* box) { (void)box; }
  virtual void editBoxEditingDidEnd(EditBox* box) { (void)box; }
  virtual void editBoxTextChanged(EditBox* box, const std::string& text) {
    (void)box;
    (void)text;
  }
  virtual void editBoxReturn(EditBox* box) { (void)box; }
};

class EditBox : public Node {
public:
  static EditBox* create(const Size& size, NinePatch* normal, NinePatch* pressed = nullptr,
                         NinePatch* disabled = nullptr);
  ~EditBox() override;

  void setText(const std::string& text) { m_strText = text; }  // no hook, no length limit
  const std::string& getText() const { return m_strText; }
  void setPlaceHolder(const std::string& text) { m_strPlaceholder = text; }
  const std::string& placeHolder() const { return m_strPlaceholder; }
  void setPlaceholderFontColor(const Color3B& c) { m_placeholderColor = c; }
  const Color3B& placeholderFontColor() const { return m_placeholderColor; }
  void setFont(const std::string& name, float size) {
    m_strFont = name;
    m_fFontSize = size;
  }
  const std::string& fontName() const { return m_strFont; }
  float fontSize() const { return m_fFontSize; }
  void setFontColor(const Color3B& c) { m_fontColor = c; }
  const Color3B& fontColor() const { return m_fontColor; }
  void setMaxLength(int chars) { m_iMaxLength = chars; }  // <= 0: no limit
  int maxLength() const { return m_iMaxLength; }
  void setInputFlag(EditBoxInputFlag f) { m_inputFlag = f; }
  EditBoxInputFlag inputFlag() const { return m_inputFlag; }
  void setInputMode(EditBoxInputMode m) { m_inputMode = m; }
  EditBoxInputMode inputMode() const { return m_inputMode; }
  void setReturnType(KeyboardReturnType r) { m_returnType = r; }
  KeyboardReturnType returnType() const { return m_returnType; }
  void setEnabled(bool on);
  bool isEnabled() const { return m_bEnabled; }
  void setDelegate(EditBoxDelegate* d) { m_pDelegate = d; }  // not retained
  EditBoxDelegate* delegate() const { return m_pDelegate; }
  void setContentSize(const Size& s) override;

  // The placeholder for an empty text; one "*" per character for passwords; else the text.
  std::string displayText() const;
  NinePatch* background() const { return m_pBackground; }

  // Simulated typing: refused unless enabled, running and visible in the tree.
  // typeText: began, the whole text (cut to the maximum), changed, ended, return.
  bool typeText(const std::string& text);
  // typeKeys: as typeText, one character at a time while below the maximum.
  bool typeKeys(const std::string& text);

protected:
  EditBox() = default;

private:
  bool canType() const;
  void showBackground();
  std::string m_strText, m_strPlaceholder, m_strFont;
  Color3B m_placeholderColor{128, 128, 128};
  Color3B m_fontColor;
  float m_fFontSize = 12;
  int m_iMaxLength = 0;
  EditBoxInputFlag m_inputFlag = EditBoxInputFlag::InitialCapsSentence;
  EditBoxInputMode m_inputMode = EditBoxInputMode::Any;
  KeyboardReturnType m_returnType = KeyboardReturnType::Default;
  bool m_bEnabled = true;
  EditBoxDelegate* m_pDelegate = nullptr;
  NinePatch* m_pBackground = nullptr;  // the child shown now
  NinePatch* m_pNormal = nullptr;      // retained
  NinePatch* m_pPressed = nullptr;     // retained
  NinePatch* m_pDisabled = nullptr;    // retained
};

}  // namespace eng
